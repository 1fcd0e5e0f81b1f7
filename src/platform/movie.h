// Movie files (AVI) decoded through FFmpeg behind a small interface of our own: open a
// file or bytes in memory, ask the picture size and frame rate, decode one picture after
// the other into a 16-bit surface of any size, and take the sound decoded on the way as
// 16-bit samples. Whatever the bytes hold, a movie that cannot be read is a null open or
// an Error step, never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/wav.h"

namespace kov::platform {

struct MovieOptions {
  // Decode the sound track too (only where a sound device plays it).
  bool sound = false;
};

// What one decoding step produced.
enum class MovieStep {
  Frame,  // a new picture is in picture()
  End,    // the movie has no further picture
  Error,  // the file is damaged beyond the point reached
};

// True when the libraries read AVI movies at all.
bool moviesSupported();

class MovieFile {
 public:
  // The largest picture side we decode; larger movies are refused at open.
  static constexpr int kMaxSide = 2048;

  // Null, with the reason in *error when given, when the file is missing, not an AVI
  // movie, has no picture stream we can decode, or has an unusable size.
  static std::unique_ptr<MovieFile> open(const std::string& path, const MovieOptions& options = {},
                                         std::string* error = nullptr);
  static std::unique_ptr<MovieFile> openMemory(std::vector<std::uint8_t> bytes, const MovieOptions& options = {},
                                               std::string* error = nullptr);
  ~MovieFile();
  MovieFile(const MovieFile&) = delete;
  MovieFile& operator=(const MovieFile&) = delete;

  // The movie's own picture size and frame rate (a usable default when the file names none).
  int width() const;
  int height() const;
  double framesPerSecond() const;
  bool hasSound() const;

  // The surface the pictures are scaled into: width x height of the format (RGB565 or
  // RGB555). By default the movie's own size in RGB565. False for sizes outside 1..kMaxSide
  // or another format.
  bool setOutput(int width, int height, PixelFormat format);
  const Surface& picture() const;

  // Decodes up to the next picture. Sound met on the way is kept for takeSound().
  MovieStep nextFrame();
  // The sound decoded since the last call: 16-bit samples at the track's own rate, one or
  // two channels. Empty without a sound track or with MovieOptions::sound off.
  WavSound takeSound();
  // Back to the first picture. False when the file cannot seek; the movie is then unusable.
  bool rewind();

  long framesDecoded() const;

 private:
  struct State;
  explicit MovieFile(std::unique_ptr<State> state);
  std::unique_ptr<State> _state;
};

}  // namespace kov::platform
