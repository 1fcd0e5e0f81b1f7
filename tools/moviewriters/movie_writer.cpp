/*
 * Paints short movies in code and encodes them with FFmpeg into AVI bytes in memory, as MPEG-4
 * pictures with an optional 16-bit PCM tone. encodeMovie checks the recipe, has setUp open the
 * encoders and write the header, then for each frame paints RGB, converts it to YUV, encodes it
 * and adds its share of sound. Both encoders are drained before the trailer is written. An
 * Encoding owns the FFmpeg objects throughout, so an early return frees whatever was made so far.
 * The recipe functions at the end supply the painters, and writeMovie puts the result on disk.
 */
#include "moviewriters/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/file_io.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace moviewriters {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The AVI muxer goes back to fill in its header, so the bytes are a seekable memory file.
struct MemorySink {
  std::vector<std::uint8_t> bytes;
  // Where the next write lands; after a seek it can lie before or past the end of bytes.
  std::size_t position = 0;

  // Overwrites in place and grows only past the end: with 100 bytes held, 4 bytes written at
  // position 4 leave the size at 100. After a seek past the end, resize fills the gap with zeros.
  static int write(void* opaque, std::uint8_t* data, int size) {
    auto* s = static_cast<MemorySink*>(opaque);
    if (size <= 0) return 0;
    const std::size_t end = s->position + static_cast<std::size_t>(size);
    if (end > s->bytes.size()) s->bytes.resize(end);
    std::memcpy(s->bytes.data() + s->position, data, static_cast<std::size_t>(size));
    s->position = end;
    return size;
  }
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<MemorySink*>(opaque);
    // FFmpeg may add this flag to whence, so it has to go before the comparisons below.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, not a move: position must stay as it is.
    if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(s->bytes.size());
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
      base = static_cast<std::int64_t>(s->position);
    else if (whence == SEEK_END)
      base = static_cast<std::int64_t>(s->bytes.size());
    else if (whence != SEEK_SET)
      return AVERROR(EINVAL);
    if (base + offset < 0) return AVERROR(EINVAL);
    s->position = static_cast<std::size_t>(base + offset);
    return base + offset;
  }
};

// Everything FFmpeg hands out for one encoding, freed in one place.
struct Encoding {
  // The I/O context keeps a pointer to this member, so an Encoding must stay where it is once
  // setUp has run.
  MemorySink sink;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  // Both streams belong to format and go with it, which is why the destructor doesn't free them.
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;

  ~Encoding() {
    av_packet_free(&packet);
    av_frame_free(&sound);
    av_frame_free(&picture);
    sws_freeContext(scaler);
    avcodec_free_context(&audio);
    avcodec_free_context(&video);
    if (format) avformat_free_context(format);
    // avformat_free_context leaves a custom I/O context alone. Its buffer is freed through io
    // because FFmpeg may have replaced the one first passed in.
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  // Sends one frame (null: the end) and writes every packet the encoder gives back.
  bool encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    if (avcodec_send_frame(codec, frame) < 0) return false;
    for (;;) {
      const int r = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants another frame, EOF that it is drained after the null frame;
      // both are normal ends of the loop.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return false;
      // The encoder counts in its own time base, while the muxer may have picked another for the
      // stream when the header was written.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so the same one serves the next
      // round.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Clamping comes first because converting an out-of-range double to a byte is undefined. The
// painters rely on it and let their sums run past 255.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

void putPixel(std::vector<std::uint8_t>& rgb, int width, int x, int y, double r, double g, double b) {
  // Rows are packed without padding, three bytes a pixel: at width 320, pixel (2, 1) starts at
  // (320 + 2) * 3 = 966. The caller keeps x and y inside the picture.
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
  rgb[at] = toByte(r);
  rgb[at + 1] = toByte(g);
  rgb[at + 2] = toByte(b);
}

// The order matters: an encoder's settings precede avcodec_open2, its parameters are copied to the
// stream after that, and the header comes last because it describes all the streams.
bool setUp(Encoding& e, const MovieRecipe& movie, std::string* error) {
  if (avformat_alloc_output_context2(&e.format, nullptr, "avi", nullptr) < 0 || !e.format)
    return fail(error, "no AVI writer in this FFmpeg");
  constexpr int kBuffer = 32 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  if (!buffer) return fail(error, "out of memory");
  e.io = avio_alloc_context(buffer, kBuffer, 1, &e.sink, nullptr, &MemorySink::write, &MemorySink::seek);
  // Until the context exists nothing owns the buffer, so this path has to free it itself.
  if (!e.io) {
    av_free(buffer);
    return fail(error, "out of memory");
  }
  e.format->pb = e.io;
  e.format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;

  const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!videoCodec) return fail(error, "no MPEG-4 encoder in this FFmpeg");
  e.videoStream = avformat_new_stream(e.format, nullptr);
  e.video = avcodec_alloc_context3(videoCodec);
  if (!e.videoStream || !e.video) return fail(error, "out of memory");
  e.video->width = movie.width;
  e.video->height = movie.height;
  e.video->time_base = AVRational{1, movie.framesPerSecond};
  e.video->framerate = AVRational{movie.framesPerSecond, 1};
  e.video->pix_fmt = AV_PIX_FMT_YUV420P;
  e.video->gop_size = movie.framesPerSecond;
  e.video->max_b_frames = 0;
  e.video->thread_count = 1;
  // QSCALE selects a fixed quantiser, given in global_quality, instead of a target bit rate;
  // FF_QP2LAMBDA converts the 4 to the units that field uses.
  e.video->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
  e.video->global_quality = FF_QP2LAMBDA * 4;
  if (e.format->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(e.video, videoCodec, nullptr) < 0) return fail(error, "cannot open the MPEG-4 encoder");
  if (avcodec_parameters_from_context(e.videoStream->codecpar, e.video) < 0) return fail(error, "bad picture stream");
  e.videoStream->time_base = e.video->time_base;

  // Without a tone, audio stays null, and encodeMovie tests that pointer to skip the sound.
  if (movie.toneHz > 0.0) {
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!audioCodec) return fail(error, "no PCM encoder in this FFmpeg");
    e.audioStream = avformat_new_stream(e.format, nullptr);
    e.audio = avcodec_alloc_context3(audioCodec);
    if (!e.audioStream || !e.audio) return fail(error, "out of memory");
    e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    e.audio->sample_rate = movie.sampleRate;
    av_channel_layout_default(&e.audio->ch_layout, movie.channels);
    e.audio->time_base = AVRational{1, movie.sampleRate};
    e.audio->flags |= AV_CODEC_FLAG_BITEXACT;
    if (avcodec_open2(e.audio, audioCodec, nullptr) < 0) return fail(error, "cannot open the PCM encoder");
    if (avcodec_parameters_from_context(e.audioStream->codecpar, e.audio) < 0) return fail(error, "bad sound stream");
    e.audioStream->time_base = e.audio->time_base;
  }

  e.packet = av_packet_alloc();
  e.picture = av_frame_alloc();
  e.sound = av_frame_alloc();
  if (!e.packet || !e.picture || !e.sound) return fail(error, "out of memory");
  e.picture->format = AV_PIX_FMT_YUV420P;
  e.picture->width = movie.width;
  e.picture->height = movie.height;
  // The buffer's size is worked out from the format, width and height, so these must be set first.
  if (av_frame_get_buffer(e.picture, 0) < 0) return fail(error, "out of memory");
  e.scaler = sws_getContext(movie.width, movie.height, AV_PIX_FMT_RGB24, movie.width, movie.height, AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!e.scaler) return fail(error, "cannot convert the pictures");
  if (avformat_write_header(e.format, nullptr) < 0) return fail(error, "cannot write the AVI header");
  return true;
}

bool writeSound(Encoding& e, const MovieRecipe& movie, int frameIndex) {
  // Whole samples for each picture, rounded down: 22050 Hz at 10 pictures a second gives 2205.
  const int perFrame = movie.sampleRate / movie.framesPerSecond;
  e.sound->format = AV_SAMPLE_FMT_S16;
  e.sound->sample_rate = movie.sampleRate;
  e.sound->nb_samples = perFrame;
  if (av_channel_layout_copy(&e.sound->ch_layout, &e.audio->ch_layout) < 0) return false;
  if (av_frame_get_buffer(e.sound, 0) < 0) return false;
  auto* samples = reinterpret_cast<std::int16_t*>(e.sound->data[0]);
  const int total = perFrame * movie.frames;
  for (int i = 0; i < perFrame; ++i) {
    // Counted from the start of the movie, not of this block, so the sine runs on without a jump
    // between blocks. At 22050 Hz the fade lasts 4410 samples, so sample 2205 has half the volume.
    const int n = frameIndex * perFrame + i;
    const double t = static_cast<double>(n) / movie.sampleRate;
    // Faded in and out over a fifth of a second, so the tone starts and stops softly.
    const double fade = std::min({1.0, n / (0.2 * movie.sampleRate), (total - n) / (0.2 * movie.sampleRate)});
    const auto value = static_cast<std::int16_t>(9000.0 * fade * std::sin(2.0 * kPi * movie.toneHz * t));
    // Channels are interleaved in the one S16 plane, and each gets the same value.
    for (int c = 0; c < movie.channels; ++c) samples[i * movie.channels + c] = value;
  }
  // The sound's time base is one sample, so its timestamp is a sample count.
  e.sound->pts = static_cast<std::int64_t>(frameIndex) * perFrame;
  const bool written = e.encode(e.audio, e.audioStream, e.sound);
  // Drops the buffer and resets the fields, which is why each call sets the format, rate and
  // layout again.
  av_frame_unref(e.sound);
  return written;
}

}  // namespace

std::vector<std::uint8_t> encodeMovie(const MovieRecipe& movie, std::string* error) {
  // Width and height must be even because YUV420P stores colour at half size both ways.
  if (movie.width < 16 || movie.height < 16 || movie.width % 2 || movie.height % 2 || movie.framesPerSecond < 1 ||
      movie.frames < 1 || movie.sampleRate < 8000 || movie.channels < 1 || movie.channels > 2) {
    fail(error, "movie size, rate or length out of range");
    return {};
  }
  Encoding e;
  if (!setUp(e, movie, error)) return {};
  // One buffer serves all frames, so a painter that skips a pixel leaves the previous frame's
  // colour there.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(movie.width) * movie.height * 3);
  for (int f = 0; f < movie.frames; ++f) {
    if (movie.picture) {
      movie.picture(f, rgb);
    } else {
      for (int y = 0; y < movie.height; ++y)
        for (int x = 0; x < movie.width; ++x) putPixel(rgb, movie.width, x, y, x + f * 8, y, 128);
    }
    // The encoder may still hold the last picture's buffer; this gives the frame a fresh one in
    // that case, so the pixels in use aren't overwritten.
    if (av_frame_make_writable(e.picture) < 0) return fail(error, "out of memory"), std::vector<std::uint8_t>{};
    const std::uint8_t* source[1] = {rgb.data()};
    const int sourcePitch[1] = {movie.width * 3};
    sws_scale(e.scaler, source, sourcePitch, 0, movie.height, e.picture->data, e.picture->linesize);
    e.picture->pts = f;
    if (!e.encode(e.video, e.videoStream, e.picture))
      return fail(error, "cannot encode a picture"), std::vector<std::uint8_t>{};
    if (e.audio && !writeSound(e, movie, f)) return fail(error, "cannot encode the sound"), std::vector<std::uint8_t>{};
  }
  // A null frame makes an encoder hand over what it still holds, and those packets must be written
  // before the trailer, which completes the file.
  if (!e.encode(e.video, e.videoStream, nullptr) || (e.audio && !e.encode(e.audio, e.audioStream, nullptr)) ||
      av_write_trailer(e.format) < 0) {
    fail(error, "cannot finish the movie");
    return {};
  }
  avio_flush(e.io);
  // A member isn't moved on return by itself; without std::move all the bytes would be copied.
  return std::move(e.sink.bytes);
}

bool writeMovie(const std::filesystem::path& path, const MovieRecipe& movie, std::string* error) {
  const std::vector<std::uint8_t> bytes = encodeMovie(movie, error);
  // encodeMovie returns no bytes on failure and has already set the error.
  if (bytes.empty()) return false;
  if (!kov::platform::writeFileBytes(path, bytes, kov::platform::MakeFolders::Yes))
    return fail(error, "cannot write the file");
  return true;
}

MovieRecipe seaMovie() {
  MovieRecipe movie;
  movie.toneHz = 330.0;
  // The painter copies the size and length now, so changing them on the returned recipe would
  // leave it painting for the old ones.
  movie.picture = [w = movie.width, h = movie.height, frames = movie.frames](int f, std::vector<std::uint8_t>& rgb) {
    const double t = static_cast<double>(f) / frames;
    const int horizon = h * 3 / 5;
    // The sun climbs out of the sea while the sky brightens.
    const double sunX = w * 0.5, sunY = horizon + 20.0 - 70.0 * t, sunR = 22.0;
    // y grows downwards, so the sun's centre goes from 20 pixels below the horizon towards 50
    // above it. t stays below 1, as f stops at frames - 1.
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const double dx = x - sunX, dy = y - sunY;
        // Only the sky branch draws the sun, so the sea hides whatever part is still below the
        // horizon.
        if (y < horizon) {
          const double up = static_cast<double>(horizon - y) / horizon;
          double r = 250 - 170 * up + 40 * t, g = 150 - 60 * up + 60 * t, b = 90 + 120 * up + 30 * t;
          if (dx * dx + dy * dy < sunR * sunR) r = 255, g = 235, b = 150;
          putPixel(rgb, w, x, y, r, g, b);
        } else {
          const double depth = static_cast<double>(y - horizon) / (h - horizon);
          // The swing is 18 at the horizon and shrinks towards 9 at the bottom edge; the f term
          // makes the waves travel.
          const double wave = std::sin(x * 0.09 + y * 0.6 - f * 0.5) * 18.0 * (1.0 - depth * 0.5);
          // The sun's path on the water.
          const double glitter = std::abs(dx) < 14.0 * (1.0 + depth) && wave > 6.0 ? 90.0 : 0.0;
          putPixel(rgb, w, x, y, 20 + glitter + wave, 60 + 40 * t + glitter + wave, 110 + 30 * depth + wave);
        }
      }
    }
  };
  return movie;
}

MovieRecipe titleMovie() {
  MovieRecipe movie;
  movie.toneHz = 523.25;
  movie.picture = [w = movie.width, h = movie.height, frames = movie.frames](int f, std::vector<std::uint8_t>& rgb) {
    const double t = static_cast<double>(f) / frames;
    // A delta-wing jet crosses a dark blue sky from left to right, a bright band under it.
    const double jetX = -40.0 + (w + 80.0) * t, jetY = h * 0.42;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        double r = 10, g = 20 + y * 0.2, b = 60 + y * 0.4;
        // Later tests paint over earlier ones, so the jet covers the band and the sky. The band
        // shows only left of the nose and grows as the jet moves.
        if (std::abs(y - h * 0.62) < 6.0 && x < jetX) r = 200, g = 180, b = 60;
        const double ax = jetX - x, ay = std::abs(y - jetY);
        // ax is the distance behind the nose, and the half height grows with it to 0.45 * 40 = 18
        // pixels at the tail, which makes a triangle.
        if (ax > 0.0 && ax < 40.0 && ay < ax * 0.45) r = g = b = 225;
        if (x < jetX - 40.0 && x > jetX - 160.0 && ay < 1.5) r = g = b = 160;  // the contrail
        putPixel(rgb, w, x, y, r, g, b);
      }
    }
  };
  return movie;
}

// The size and frame count aren't checked here; encodeMovie refuses those outside its limits. A
// toneHz of 0 gives a silent movie.
MovieRecipe colourCycleMovie(int width, int height, int frames, double toneHz) {
  MovieRecipe movie;
  movie.width = width;
  movie.height = height;
  movie.framesPerSecond = 10;
  movie.frames = frames;
  movie.toneHz = toneHz;
  movie.picture = [](int f, std::vector<std::uint8_t>& rgb) {
    // The whole picture has one colour: frame 0 red, 1 green, 2 blue, 3 red again. It works from
    // the buffer's length and needs no captured size.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
      rgb[i] = f % 3 == 0 ? 230 : 20;
      rgb[i + 1] = f % 3 == 1 ? 230 : 20;
      rgb[i + 2] = f % 3 == 2 ? 230 : 20;
    }
  };
  return movie;
}

}  // namespace moviewriters
