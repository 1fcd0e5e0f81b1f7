#include "terrain/stream/tile_decoders.h"

#include <lzo/lzo1x.h>

#include <cstring>

#include "platform/trace.h"

namespace {

using ErrorManager = JpegTileDecoder::ErrorManager;

// libjpeg calls this for fatal errors and must not return: we jump back to the setjmp in
// init or decode. Nothing with a destructor lives between the two.
[[noreturn]] void jpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorManager*>(info->err);
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  const std::size_t n = strnlen(text, sizeof error->message - 2);
  std::memcpy(error->message, text, n);
  error->message[n] = '\n';
  error->message[n + 1] = '\0';
  std::longjmp(error->jump, 1);
}

// Warnings and traces go to the diagnostic sink instead of standard error.
void jpegOutputMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  kov::platform::traceFormat("JPEG: %s", text);
}

void sourceInit(j_decompress_ptr) {}
void sourceTerm(j_decompress_ptr) {}
// No more data will come: libjpeg suspends, and the decoder treats that as a failed tile.
boolean sourceFill(j_decompress_ptr) { return FALSE; }
void sourceSkip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = info->src;
  const std::size_t n = static_cast<std::size_t>(count) < src->bytes_in_buffer ? static_cast<std::size_t>(count)
                                                                              : src->bytes_in_buffer;
  src->next_input_byte += n;
  src->bytes_in_buffer -= n;
}

}  // namespace

int JpegTileDecoder::init(int tileSide, const std::uint8_t* tables, std::size_t tablesLength) {
  release();
  if (tileSide <= 0 || tileSide > kMaxRows || !tables || tablesLength == 0) return 0;
  decompressor_.err = jpeg_std_error(&error_.base);
  error_.base.error_exit = jpegErrorExit;
  error_.base.output_message = jpegOutputMessage;
  error_.message[0] = '\0';
  if (setjmp(error_.jump)) {
    jpeg_destroy_decompress(&decompressor_);
    created_ = false;
    return 0;
  }
  jpeg_create_decompress(&decompressor_);
  created_ = true;
  source_.init_source = sourceInit;
  source_.fill_input_buffer = sourceFill;
  source_.skip_input_data = sourceSkip;
  source_.resync_to_restart = jpeg_resync_to_restart;
  source_.term_source = sourceTerm;
  decompressor_.src = &source_;
  source_.next_input_byte = tables;
  source_.bytes_in_buffer = tablesLength;
  if (jpeg_read_header(&decompressor_, FALSE) != JPEG_HEADER_TABLES_ONLY) {
    jpeg_destroy_decompress(&decompressor_);
    created_ = false;
    return 0;
  }
  tileSide_ = tileSide;
  return 1;
}

int JpegTileDecoder::decode(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination,
                            int tileSide) {
  if (!created_ || !source || sourceLength == 0 || !destination || tileSide != tileSide_) return 0;
  const auto side = static_cast<JDIMENSION>(tileSide);
  for (int i = 0; i < tileSide; ++i) rows_[i] = destination + static_cast<std::size_t>(i) * tileSide * 3;
  if (setjmp(error_.jump)) {
    jpeg_abort_decompress(&decompressor_);
    return 0;
  }
  source_.next_input_byte = source;
  source_.bytes_in_buffer = sourceLength;
  if (jpeg_read_header(&decompressor_, TRUE) != JPEG_HEADER_OK || decompressor_.image_width != side ||
      decompressor_.image_height != side) {
    jpeg_abort_decompress(&decompressor_);
    return 0;
  }
  decompressor_.dct_method = JDCT_IFAST;
  decompressor_.do_fancy_upsampling = FALSE;
  decompressor_.do_block_smoothing = FALSE;
  decompressor_.out_color_space = JCS_RGB;
  decompressor_.scale_num = 1;
  decompressor_.scale_denom = 1;
  if (!jpeg_start_decompress(&decompressor_) || decompressor_.output_width != side ||
      decompressor_.output_height != side || decompressor_.output_components != 3) {
    jpeg_abort_decompress(&decompressor_);
    return 0;
  }
  while (decompressor_.output_scanline < side) {
    const JDIMENSION rowsRead = jpeg_read_scanlines(&decompressor_, rows_ + decompressor_.output_scanline,
                                                    side - decompressor_.output_scanline);
    // A tile that ends early suspends the library: no rows arrive and none ever will.
    if (rowsRead == 0) {
      jpeg_abort_decompress(&decompressor_);
      return 0;
    }
  }
  if (!jpeg_finish_decompress(&decompressor_)) {
    jpeg_abort_decompress(&decompressor_);
    return 0;
  }
  return 1;
}

void JpegTileDecoder::release() {
  if (created_) jpeg_destroy_decompress(&decompressor_);
  created_ = false;
  tileSide_ = 0;
  decompressor_ = {};
  source_ = {};
}

int HeightTileDecoder::init() {
  initialised_ = lzo_init() == LZO_E_OK;
  return initialised_ ? 1 : 0;
}

int HeightTileDecoder::decode(const std::uint8_t* source, std::size_t sourceLength, std::uint16_t* destination,
                              int tileSide) const {
  if (sourceLength == 0) return 1;
  if (!initialised_ || !source || !destination || tileSide <= 0) return 0;
  const std::size_t expected = static_cast<std::size_t>(tileSide) * tileSide * 2;
  lzo_uint outLength = expected;
  const int result = lzo1x_decompress_safe(source, sourceLength, reinterpret_cast<unsigned char*>(destination),
                                           &outLength, nullptr);
  if (result != LZO_E_OK || outLength != expected) return 0;
  for (int row = 0; row < tileSide; ++row) {
    std::uint16_t* h = destination + static_cast<std::size_t>(row) * tileSide;
    for (int j = 1; j < tileSide; ++j) h[j] = static_cast<std::uint16_t>(h[j] + h[j - 1]);
  }
  return 1;
}

int decodeBlock(JpegTileDecoder& colour, const HeightTileDecoder& heights, const std::uint8_t* source,
                std::uint8_t* destination, std::size_t colourSize, std::size_t heightSize, int tileSide) {
  if (!colour.decode(source, colourSize, destination, tileSide)) return 0;
  if (heightSize == 0) return 1;
  const std::size_t colourBytes = static_cast<std::size_t>(tileSide) * tileSide * 3;
  return heights.decode(source + colourSize, heightSize, reinterpret_cast<std::uint16_t*>(destination + colourBytes),
                        tileSide);
}
