// The two tile decoders of the terrain stream: abbreviated JPEG colour tiles that share the
// tables stored once in the file header, and LZO1X height tiles coded as row deltas.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "terrain/terrain_block.h"

class JpegTileDecoder {
 public:
  static constexpr int kMaxRows = 512;

  JpegTileDecoder() = default;
  ~JpegTileDecoder() { release(); }
  JpegTileDecoder(const JpegTileDecoder&) = delete;
  JpegTileDecoder& operator=(const JpegTileDecoder&) = delete;

  // Creates the decompressor and loads the tables-only stream; 0 on failure.
  int init(int tileSide, const std::uint8_t* tables, std::size_t tablesLength);
  // Decodes one tile into tileSide rows of tileSide * 3 bytes (R, G, B); 0 when the tile is
  // corrupt, truncated, empty or not tileSide x tileSide.
  int decode(const std::uint8_t* source, std::size_t sourceLength, std::uint8_t* destination, int tileSide);
  void release();
  bool initialised() const { return _created; }
  const char* lastError() const { return _error.message; }

  // The error manager: libjpeg's own with an error exit that jumps back into init/decode.
  struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[200];
  };

 private:
  JSAMPROW _rows[kMaxRows] = {};
  jpeg_decompress_struct _decompressor {};
  ErrorManager _error {};
  jpeg_source_mgr _source {};
  bool _created = false;
  int _tileSide = 0;
};

class HeightTileDecoder {
 public:
  // Initialises LZO; 0 when the library refuses.
  int init();
  // Decompresses tileSide^2 u16 heights and undoes the row deltas. A source length of 0
  // leaves the destination untouched and succeeds.
  int decode(const std::uint8_t* source, std::size_t sourceLength, std::uint16_t* destination, int tileSide) const;
  void release() { _initialised = false; }
  bool initialised() const { return _initialised; }

 private:
  bool _initialised = false;
};

// Decodes a whole block from its compressed bytes (colour then heights) into a decoded
// block (kBlockBytes). A height size of 0 leaves the heights area as it was.
int decodeBlock(JpegTileDecoder& colour, const HeightTileDecoder& heights, const std::uint8_t* source,
                std::uint8_t* destination, std::size_t colourSize, std::size_t heightSize);
