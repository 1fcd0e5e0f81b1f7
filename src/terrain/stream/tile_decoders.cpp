#include "terrain/stream/tile_decoders.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  _decompressor.err = jpeg_std_error(&_error.base);
  _error.base.error_exit = jpegErrorExit;
  _error.base.output_message = jpegOutputMessage;
  _error.message[0] = '\0';
  if (setjmp(_error.jump)) {
    jpeg_destroy_decompress(&_decompressor);
    _created = false;
    return 0;
  }
  jpeg_create_decompress(&_decompressor);
  _created = true;
  _source.init_source = sourceInit;
  _source.fill_input_buffer = sourceFill;
  _source.skip_input_data = sourceSkip;
  _source.resync_to_restart = jpeg_resync_to_restart;
  _source.term_source = sourceTerm;
  _decompressor.src = &_source;
  _source.next_input_byte = tables;
  _source.bytes_in_buffer = tablesLength;
  if (jpeg_read_header(&_decompressor, FALSE) != JPEG_HEADER_TABLES_ONLY) {
    jpeg_destroy_decompress(&_decompressor);
    _created = false;
    return 0;
  }
  _tileSide = tileSide;
  return 1;
}

int JpegTileDecoder::decode(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination,
                            int tileSide) {
  if (!_created || !source || sourceLength == 0 || !destination || tileSide != _tileSide) return 0;
  const auto side = static_cast<JDIMENSION>(tileSide);
  for (int i = 0; i < tileSide; ++i) _rows[i] = destination + static_cast<std::size_t>(i) * tileSide * 3;
  if (setjmp(_error.jump)) {
    jpeg_abort_decompress(&_decompressor);
    return 0;
  }
  _source.next_input_byte = source;
  _source.bytes_in_buffer = sourceLength;
  if (jpeg_read_header(&_decompressor, TRUE) != JPEG_HEADER_OK || _decompressor.image_width != side ||
      _decompressor.image_height != side) {
    jpeg_abort_decompress(&_decompressor);
    return 0;
  }
  _decompressor.dct_method = JDCT_IFAST;
  _decompressor.do_fancy_upsampling = FALSE;
  _decompressor.do_block_smoothing = FALSE;
  _decompressor.out_color_space = JCS_RGB;
  _decompressor.scale_num = 1;
  _decompressor.scale_denom = 1;
  if (!jpeg_start_decompress(&_decompressor) || _decompressor.output_width != side ||
      _decompressor.output_height != side || _decompressor.output_components != 3) {
    jpeg_abort_decompress(&_decompressor);
    return 0;
  }
  while (_decompressor.output_scanline < side) {
    const JDIMENSION rowsRead = jpeg_read_scanlines(&_decompressor, _rows + _decompressor.output_scanline,
                                                    side - _decompressor.output_scanline);
    // A tile that ends early suspends the library: no rows arrive and none ever will.
    if (rowsRead == 0) {
      jpeg_abort_decompress(&_decompressor);
      return 0;
    }
  }
  if (!jpeg_finish_decompress(&_decompressor)) {
    jpeg_abort_decompress(&_decompressor);
    return 0;
  }
  return 1;
}

void JpegTileDecoder::release() {
  if (_created) jpeg_destroy_decompress(&_decompressor);
  _created = false;
  _tileSide = 0;
  _decompressor = {};
  _source = {};
}

namespace {

// A row is stored as its first height and the differences to the next (modulo 2^16):
// each height is the sum of the row's values up to it.
void addUpRow(std::uint16_t* h, int count) {
  int j = 1;
#if defined(__SSE2__)
  // Eight at a time: a running sum inside the register in three shifted adds, then the
  // last height of the previous eight added to all of them.
  __m128i carry = _mm_setzero_si128();
  for (j = 0; j + 8 <= count; j += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + j));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi16(x, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + j), x);
    const __m128i last = _mm_shufflehi_epi16(x, 0xFF);
    carry = _mm_unpackhi_epi64(last, last);
  }
  j = std::max(j, 1);
#endif
  for (; j < count; ++j) h[j] = static_cast<std::uint16_t>(h[j] + h[j - 1]);
}

}  // namespace

int HeightTileDecoder::init() {
  _initialised = lzo_init() == LZO_E_OK;
  return _initialised ? 1 : 0;
}

int HeightTileDecoder::decode(const std::uint8_t* source, std::size_t sourceLength, std::uint16_t* destination,
                              int tileSide) const {
  if (sourceLength == 0) return 1;
  if (!_initialised || !source || !destination || tileSide <= 0) return 0;
  const std::size_t expected = static_cast<std::size_t>(tileSide) * tileSide * 2;
  lzo_uint outLength = expected;
  const int result = lzo1x_decompress_safe(source, sourceLength, reinterpret_cast<unsigned char*>(destination),
                                           &outLength, nullptr);
  if (result != LZO_E_OK || outLength != expected) return 0;
  for (int row = 0; row < tileSide; ++row) addUpRow(destination + static_cast<std::size_t>(row) * tileSide, tileSide);
  return 1;
}

int decodeBlock(JpegTileDecoder& colour, const HeightTileDecoder& heights, const std::uint8_t* source,
                std::uint8_t* destination, std::size_t colourSize, std::size_t heightSize) {
  if (!colour.decode(source, colourSize, destination, kTile)) return 0;
  if (heightSize == 0) return 1;
  return heights.decode(source + colourSize, heightSize, TerrainBlockSpan(destination).heights(), kTile);
}
