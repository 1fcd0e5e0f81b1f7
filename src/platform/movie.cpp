/*
 * Pulls an AVI movie through FFmpeg one picture at a time, from a stdio file or from memory; both
 * sources sit behind the same read and seek callbacks. Opening sets up the demuxer, the picture
 * decoder, the optional sound decoder and then the output surface, as later steps use what earlier
 * ones found. A decoding step feeds packets until a picture comes out and is scaled to 16 bits,
 * while sound met on the way is converted and queued until taken. One packet and one frame serve
 * both decoders, so each use must end before the next begins.
 */
#include "platform/movie.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/checked_number.h"
#include "platform/trace.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace kov::platform {

namespace {

constexpr int kIoBufferSize = 32 * 1024;
constexpr double kDefaultFramesPerSecond = 15.0;
// Damaged packets in a row after which the movie counts as unreadable.
constexpr int kMaxBadPacketsInRow = 64;
// Sound nobody takes is not kept beyond this many bytes (about 10 s of 44.1 kHz stereo).
constexpr std::size_t kMaxPendingSoundBytes = std::size_t{2} << 20;

// FFmpeg's own complaints about a file go to our diagnostic sink, only the errors.
void logToTrace(void*, int level, const char* format, va_list args) {
  // FFmpeg's levels grow as messages get less severe, so anything above the error level is
  // dropped. Text beyond 511 characters is cut.
  if (level > AV_LOG_ERROR || !traceEnabled()) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  traceFormat("movie: %s", text);
}

// The log callback is global to the process, so it is installed once, however many movies are
// opened and from whichever thread.
void quietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(logToTrace); });
}

// Accepts a null target. Callers join it to their failure value with the comma operator, so that
// reporting and returning fit in one statement.
void setError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// Everything except RGB555 maps to RGB565, which is why setOutput refuses other formats before it
// calls this.
AVPixelFormat toAvFormat(PixelFormat format) {
  return format == PixelFormat::RGB555 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB565LE;
}

}  // namespace

struct MovieFile::State {
  // The bytes come from one of these: a file read through stdio, or memory.
  std::FILE* file = nullptr;
  // Set only for a file source; for memory the size of bytes is used instead.
  std::int64_t fileSize = 0;
  std::vector<std::uint8_t> bytes;
  // Read position in bytes, never past its end; a file source keeps its own position in stdio.
  std::size_t position = 0;

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  int videoStream = -1;
  AVCodecContext* audio = nullptr;
  // Stays -1 without usable sound. It also goes back to -1 when the resampler cannot be set up,
  // while the decoder context lives on, so both have to be checked.
  int audioStream = -1;
  SwsContext* scaler = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;

  int width = 0;
  int height = 0;
  double fps = kDefaultFramesPerSecond;
  std::unique_ptr<Surface> picture;
  PixelFormat outputFormat = PixelFormat::RGB565;
  // swscale writes into its own aligned buffer; the rows are then copied into the surface.
  std::uint8_t* scaled[4] = {};
  int scaledPitch[4] = {};

  // The sound format the resampler was set up for (the first decoded sound frame's).
  int soundRate = 0;
  int soundChannelsIn = 0;
  int soundFormatIn = -1;
  int soundChannelsOut = 0;
  WavSound sound;

  // Set once no more packets can be read; from then on the decoder only gives out pictures it
  // still holds. Only a rewind clears it.
  bool draining = false;
  // Failures since the last good picture, counted both when sending a packet and when receiving a
  // picture.
  int badPackets = 0;
  // Counts converted pictures over the whole life of the object; a rewind does not reset it.
  long frames = 0;

  // Also runs on a half-opened movie, so each release has to cope with a null pointer. The demuxer
  // is closed before the I/O context it reads through, and the file goes last because that context
  // reads from it.
  ~State() {
    av_freep(&scaled[0]);
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
    if (io) {
      // The buffer is freed through the context, not through the pointer first allocated, because
      // FFmpeg may have replaced it with another one meanwhile.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file) std::fclose(file);
  }

  // FFmpeg's read callback: hands out up to size bytes and may return fewer. The end must be
  // reported as AVERROR_EOF, since a return of zero is not an end mark for the library.
  static int read(void* opaque, std::uint8_t* buffer, int size) {
    auto* s = static_cast<State*>(opaque);
    if (size <= 0) return 0;
    if (s->file) {
      const std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(size), s->file);
      return n == 0 ? AVERROR_EOF : static_cast<int>(n);
    }
    if (s->position >= s->bytes.size()) return AVERROR_EOF;
    const std::size_t n = std::min(static_cast<std::size_t>(size), s->bytes.size() - s->position);
    std::memcpy(buffer, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<int>(n);
  }

  // FFmpeg's seek callback. With AVSEEK_SIZE it only reports the length and moves nothing.
  // Otherwise it returns the new absolute position: in a source of 1000 bytes, offset -200 from
  // the end gives 800, while offset 1 from the end is refused.
  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* s = static_cast<State*>(opaque);
    const std::int64_t size = s->file ? s->fileSize : static_cast<std::int64_t>(s->bytes.size());
    // The force flag is only a hint that may be combined with the mode, so it is masked off before
    // the comparisons.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return size;
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
      base = s->file ? std::ftell(s->file) : static_cast<std::int64_t>(s->position);
    else if (whence == SEEK_END)
      base = size;
    else if (whence != SEEK_SET)
      return AVERROR(EINVAL);
    // Kept inside the source, so no sum below can overflow.
    if (offset < -base || offset > size - base) return AVERROR(EINVAL);
    const std::int64_t target = base + offset;
    if (s->file) {
      if (std::fseek(s->file, static_cast<long>(target), SEEK_SET) != 0) return AVERROR(EIO);
    } else {
      s->position = static_cast<std::size_t>(target);
    }
    return target;
  }

  bool openFormat(std::string* error) {
    const AVInputFormat* avi = av_find_input_format("avi");
    if (!avi) return setError(error, "this build of FFmpeg has no AVI reader"), false;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer) return setError(error, "out of memory"), false;
    io = avio_alloc_context(buffer, kIoBufferSize, 0, this, &State::read, nullptr, &State::seek);
    if (!io) {
      // The context takes over the buffer only when it is created, so here the buffer must be
      // freed by hand.
      av_free(buffer);
      return setError(error, "out of memory"), false;
    }
    format = avformat_alloc_context();
    if (!format) return setError(error, "out of memory"), false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Bounds the probing: at most 1 MiB of data and five seconds of stream time are examined to
    // find the stream parameters.
    format->probesize = 1 << 20;
    format->max_analyze_duration = 5 * AV_TIME_BASE;
    // On failure the context is freed and set to null; the byte source stays ours.
    if (avformat_open_input(&format, nullptr, avi, nullptr) < 0) return setError(error, "not an AVI movie"), false;
    if (avformat_find_stream_info(format, nullptr) < 0) return setError(error, "no readable streams"), false;
    return true;
  }

  // Needs the opened demuxer. Records the stream, the picture size and the frame rate that
  // finishOpen and the accessors rely on. The size is checked before a decoder is allocated.
  bool openVideo(std::string* error) {
    const AVCodec* decoder = nullptr;
    videoStream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (videoStream < 0 || !decoder) return setError(error, "no picture stream that can be decoded"), false;
    const AVStream* stream = format->streams[videoStream];
    width = stream->codecpar->width;
    height = stream->codecpar->height;
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide)
      return setError(error,
                      "picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable"),
             false;
    video = avcodec_alloc_context3(decoder);
    if (!video || avcodec_parameters_to_context(video, stream->codecpar) < 0)
      return setError(error, "cannot set up the picture decoder"), false;
    video->thread_count = 1;
    // Frames larger than the stream said are refused by the decoder itself.
    video->max_pixels = static_cast<std::int64_t>(kMaxSide) * kMaxSide;
    if (avcodec_open2(video, decoder, nullptr) < 0) return setError(error, "cannot open the picture decoder"), false;
    // Takes the first usable rate, the average one before the base one. For example 30000/1001
    // gives about 29.97 and is accepted, while 0/0 is skipped and 1000/1 is out of range; if
    // neither fits, the default of 15 stays.
    for (AVRational rate : {stream->avg_frame_rate, stream->r_frame_rate}) {
      if (rate.num <= 0 || rate.den <= 0) continue;
      const double value = av_q2d(rate);
      if (finiteWithin(value, 1.0, 120.0)) {
        fps = value;
        break;
      }
    }
    return true;
  }

  // A missing or unusable sound track only leaves the movie silent.
  void openAudio() {
    const AVCodec* decoder = nullptr;
    // Passing the picture stream asks for a sound track that belongs to it, so the picture decoder
    // has to be opened first.
    audioStream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, videoStream, &decoder, 0);
    if (audioStream < 0 || !decoder) {
      audioStream = -1;
      return;
    }
    audio = avcodec_alloc_context3(decoder);
    if (!audio || avcodec_parameters_to_context(audio, format->streams[audioStream]->codecpar) < 0 ||
        (audio->thread_count = 1, avcodec_open2(audio, decoder, nullptr) < 0)) {
      avcodec_free_context(&audio);
      audioStream = -1;
    }
  }

  // The new buffer is allocated before the old one is released, so a refused size, a refused
  // format or a failed allocation leaves the previous output in use. The fresh surface is filled
  // at once, and a picture shows in it only after the next decoding step.
  bool setOutput(int w, int h, PixelFormat pixelFormat) {
    if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) return false;
    if (pixelFormat != PixelFormat::RGB565 && pixelFormat != PixelFormat::RGB555) return false;
    std::uint8_t* newScaled[4] = {};
    int newPitch[4] = {};
    // Rows are aligned to 32 bytes: a width of 101 needs 202 bytes per row but gets a pitch of
    // 224. The pitch must therefore be used to step between rows.
    if (av_image_alloc(newScaled, newPitch, w, h, toAvFormat(pixelFormat), 32) < 0) return false;
    av_freep(&scaled[0]);
    std::copy(std::begin(newScaled), std::end(newScaled), scaled);
    std::copy(std::begin(newPitch), std::end(newPitch), scaledPitch);
    picture = Surface::create(w, h, pixelFormat);
    picture->fill(nullptr, 0);
    outputFormat = pixelFormat;
    return true;
  }

  // Scales the decoded frame into the output surface. The frame's own size and format are used,
  // not the stream's, because they may change in the middle of a movie.
  bool convertPicture() {
    if (frame->width < 1 || frame->width > kMaxSide || frame->height < 1 || frame->height > kMaxSide ||
        frame->format < 0 || !frame->data[0])
      return false;
    // Keeps the scaler while sizes and formats stay the same and replaces it when they change, for
    // instance after setOutput.
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                  picture->width(), picture->height(), toAvFormat(outputFormat), SWS_BILINEAR, nullptr,
                                  nullptr, nullptr);
    if (!scaler) return false;
    if (sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, scaled, scaledPitch) <= 0) return false;
    // Two bytes per pixel hold for both formats setOutput lets through. Only these bytes are
    // copied, since the padding at the row ends may differ between buffer and surface.
    const std::size_t rowBytes = static_cast<std::size_t>(picture->width()) * 2;
    for (int y = 0; y < picture->height(); ++y)
      std::memcpy(picture->row(y), scaled[0] + static_cast<std::size_t>(y) * scaledPitch[0], rowBytes);
    return true;
  }

  // Converts the current sound frame to interleaved 16-bit samples and appends them to the queue.
  // The first usable frame fixes the format for the whole track; mono stays mono, and anything
  // with more channels is mixed down to two.
  void keepSound() {
    const int channels = frame->ch_layout.nb_channels;
    if (!resampler) {
      if (frame->sample_rate < 1000 || frame->sample_rate > 192000 || channels < 1 || channels > 8 || frame->format < 0)
        return;
      AVChannelLayout out{};
      av_channel_layout_default(&out, channels >= 2 ? 2 : 1);
      // Input and output rate are the same, so only the sample format and the channel count
      // change.
      const int made = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                           static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&out);
      if (made < 0 || swr_init(resampler) < 0) {
        swr_free(&resampler);
        audioStream = -1;  // no sound from this track
        return;
      }
      soundRate = frame->sample_rate;
      soundChannelsIn = channels;
      soundFormatIn = frame->format;
      soundChannelsOut = channels >= 2 ? 2 : 1;
      sound.sampleRate = soundRate;
      sound.channels = soundChannelsOut;
      sound.bitsPerSample = 16;
    }
    // A track that changes its format on the way: those frames stay silent.
    if (frame->sample_rate != soundRate || channels != soundChannelsIn || frame->format != soundFormatIn) return;
    if (frame->nb_samples <= 0 || frame->nb_samples > 1 << 20) return;
    // An upper bound of the samples per channel that may come out; the queue is grown by this much
    // and trimmed afterwards. For 1024 stereo samples that is at least 4096 bytes.
    const int room = swr_get_out_samples(resampler, frame->nb_samples);
    if (room <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(room) * soundChannelsOut * 2;
    // A frame that would pass the limit is dropped whole, so the older sound already waiting is
    // kept.
    if (sound.data.size() + bytes > kMaxPendingSoundBytes) return;
    const std::size_t at = sound.data.size();
    sound.data.resize(at + bytes);
    std::uint8_t* out[1] = {sound.data.data() + at};
    const int made =
        swr_convert(resampler, out, room, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    // Cuts the queue back to what was really produced; a failed conversion counts as zero and
    // restores the old length.
    sound.data.resize(at + static_cast<std::size_t>(std::max(made, 0)) * soundChannelsOut * 2);
  }

  // Uses the shared frame, which is free here because next gets this far only when the picture
  // decoder returned none. Packets the decoder refuses are skipped and do not count as damaged.
  void decodeSoundPacket() {
    if (avcodec_send_packet(audio, packet) < 0) return;
    while (avcodec_receive_frame(audio, frame) == 0) {
      keepSound();
      av_frame_unref(frame);
    }
  }

  // Asks the decoder for a picture first and reads a packet only when it needs more input, because
  // one packet may yield no picture or several. Each path that leaves the packet behind must
  // unreference it.
  MovieStep next() {
    for (;;) {
      const int received = avcodec_receive_frame(video, frame);
      if (received == 0) {
        const bool converted = convertPicture();
        av_frame_unref(frame);
        // A picture that decodes but cannot be converted ends the step at once, without the
        // tolerance given to damaged packets.
        if (!converted) return MovieStep::Error;
        ++frames;
        badPackets = 0;
        return MovieStep::Frame;
      }
      if (received == AVERROR_EOF) return MovieStep::End;
      if (received != AVERROR(EAGAIN)) {
        // A picture the decoder could not make: damaged data is skipped, up to a point.
        if (++badPackets > kMaxBadPacketsInRow) return MovieStep::Error;
        continue;
      }
      if (draining) return MovieStep::End;
      if (av_read_frame(format, packet) < 0) {
        // End of the file (or a read error): the decoder gives out what it still holds.
        draining = true;
        // An empty packet switches the decoder to draining; the loop then collects the remaining
        // pictures until it reports its end.
        if (avcodec_send_packet(video, nullptr) < 0) return MovieStep::End;
        continue;
      }
      if (packet->stream_index == videoStream) {
        const int sent = avcodec_send_packet(video, packet);
        if (sent < 0 && ++badPackets > kMaxBadPacketsInRow) {
          av_packet_unref(packet);
          return MovieStep::Error;
        }
      } else if (packet->stream_index == audioStream && audio) {
        decodeSoundPacket();
      }
      av_packet_unref(packet);
    }
  }

  bool finishOpen(const MovieOptions& options, std::string* error) {
    if (!openFormat(error) || !openVideo(error)) return false;
    if (options.sound) openAudio();
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (!packet || !frame || !setOutput(width, height, PixelFormat::RGB565))
      return setError(error, "out of memory"), false;
    return true;
  }

  // The decoders must be flushed after the seek: old reference pictures would spoil the new ones,
  // and a drained decoder takes no packets until then. Queued sound is discarded, but the
  // resampler and its format are kept.
  bool rewind() {
    if (av_seek_frame(format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(video);
    if (audio) avcodec_flush_buffers(audio);
    draining = false;
    badPackets = 0;
    sound.data.clear();
    return true;
  }
};

bool moviesSupported() { return av_find_input_format("avi") != nullptr; }

MovieFile::MovieFile(std::unique_ptr<State> state) : _state(std::move(state)) {}
// Defined here because destroying the state needs its full type, which the header only declares.
MovieFile::~MovieFile() = default;

std::unique_ptr<MovieFile> MovieFile::open(const std::string& path, const MovieOptions& options, std::string* error) {
  quietLibraries();
  auto s = std::make_unique<State>();
  s->file = std::fopen(path.c_str(), "rb");
  if (!s->file) return setError(error, "cannot be opened"), nullptr;
  // Measures the file for the seek callback and returns to its start; on any early return the
  // state's destructor closes it.
  if (std::fseek(s->file, 0, SEEK_END) != 0 || (s->fileSize = std::ftell(s->file)) < 0 ||
      std::fseek(s->file, 0, SEEK_SET) != 0)
    return setError(error, "cannot be read"), nullptr;
  if (!s->finishOpen(options, error)) return nullptr;
  return std::unique_ptr<MovieFile>(new MovieFile(std::move(s)));
}

std::unique_ptr<MovieFile> MovieFile::openMemory(std::vector<std::uint8_t> bytes, const MovieOptions& options,
                                                 std::string* error) {
  quietLibraries();
  auto s = std::make_unique<State>();
  s->bytes = std::move(bytes);
  if (!s->finishOpen(options, error)) return nullptr;
  return std::unique_ptr<MovieFile>(new MovieFile(std::move(s)));
}

int MovieFile::width() const { return _state->width; }
int MovieFile::height() const { return _state->height; }
double MovieFile::framesPerSecond() const { return _state->fps; }
bool MovieFile::hasSound() const { return _state->audio != nullptr && _state->audioStream >= 0; }
bool MovieFile::setOutput(int width, int height, PixelFormat format) {
  return _state->setOutput(width, height, format);
}
const Surface& MovieFile::picture() const { return *_state->picture; }
MovieStep MovieFile::nextFrame() { return _state->next(); }
bool MovieFile::rewind() { return _state->rewind(); }
long MovieFile::framesDecoded() const { return _state->frames; }

WavSound MovieFile::takeSound() {
  WavSound out = _state->sound;
  // Only the samples are cleared; rate and channel count stay, as the resampler sets them just
  // once.
  _state->sound.data.clear();
  return out;
}

}  // namespace kov::platform
