// VideoFrameReader.cpp - taking a still frame of a video with libavformat, libavcodec and
// libswscale, over I/O of our own on the caller's source.
#include "VideoFrameReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace platform::videoframes {

namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Packets read for one frame: after a seek a recorder's next key frame is far nearer.
constexpr int kPacketLimit = 1000;
constexpr const char* kMaxStreams = "16";

// The containers taken, each told by its first kHeadSize bytes, and the demuxer it goes to.
constexpr size_t kHeadSize = 12;

uint32_t BigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The ISO base media family: a first box of a kind that begins such a file (3GP and MP4 begin with
// "ftyp"; older QuickTime files with their movie, their media data or padding).
bool IsIsoMediaFile(const uint8_t* head) {
  const uint32_t size = BigEndian32(head);
  if (size != 1 && size < 8) return false;
  for (const char* kind : {"ftyp", "moov", "mdat", "wide", "free", "skip"})
    if (std::memcmp(head + 4, kind, 4) == 0) return true;
  return false;
}

bool IsAviFile(const uint8_t* head) { return std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI ", 4) == 0; }

struct Container {
  bool (*matches)(const uint8_t* head);
  const char* demuxer;
};
constexpr Container kContainers[] = {{IsIsoMediaFile, "mov"}, {IsAviFile, "avi"}};
constexpr const char* kDemuxers = "mov,avi";

// The video codecs of those recordings, by codec and by decoder name.
constexpr AVCodecID kCodecs[] = {AV_CODEC_ID_H263, AV_CODEC_ID_MPEG4, AV_CODEC_ID_H264, AV_CODEC_ID_HEVC,
                                 AV_CODEC_ID_MJPEG};
constexpr const char* kDecoders = "h263,mpeg4,h264,hevc,mjpeg";

bool Decodable(AVCodecID codec) { return std::find(std::begin(kCodecs), std::end(kCodecs), codec) != std::end(kCodecs); }

std::string ErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

int ReadCallback(void* reader, uint8_t* buffer, int size) {
  return static_cast<VideoFrameReader*>(reader)->ReadPacket(buffer, size);
}
int64_t SeekCallback(void* reader, int64_t offset, int whence) {
  return static_cast<VideoFrameReader*>(reader)->Seek(offset, whence);
}
int InterruptCallback(void* reader) { return static_cast<VideoFrameReader*>(reader)->Interrupted() ? 1 : 0; }
// Every other file, URL or protocol a demuxer would open (a playlist's entries, a data reference).
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Clockwise quarter turns that make the stream's frames upright, from its display matrix.
int QuarterTurns(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));  // counter-clockwise
  if (!std::isfinite(angle)) return 0;
  const long turns = std::lround(-angle / 90.0) % 4;
  return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

// The pixel of a frame `width` pixels wide that a quarter-turned copy shows at (x, y).
std::pair<int, int> SourceOf(int turns, int x, int y, int width, int height) {
  switch (turns) {
    case 1: return {y, height - 1 - x};  // the copy is `height` wide
    case 2: return {width - 1 - x, height - 1 - y};
    case 3: return {width - 1 - y, x};
    default: return {x, y};
  }
}

}  // namespace

// What one take holds of the libraries, freed in order.
struct VideoFrameReader::Session {
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);  // leaves our own I/O be
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Reads packets of stream `index` into the decoder until it gives a frame, at most kPacketLimit;
  // at the end of the stream the decoder gives what it holds.
  bool DecodeFrame(VideoFrameReader& reader, int index) {
    for (int packets = 0; packets < kPacketLimit; ++packets) {
      if (reader.Interrupted()) return false;
      if (av_read_frame(format, packet) < 0) break;
      const bool ours = packet->stream_index == index;
      const int sent = ours ? avcodec_send_packet(codec, packet) : -1;
      av_packet_unref(packet);
      if (sent >= 0 && avcodec_receive_frame(codec, frame) == 0) return true;
    }
    if (reader.Interrupted()) return false;
    avcodec_send_packet(codec, nullptr);
    return avcodec_receive_frame(codec, frame) == 0;
  }
};

VideoFrameReader::VideoFrameReader(VideoSource& source, std::function<bool()> interrupted)
    : m_source(source), m_interrupted(std::move(interrupted)) {
  // The libraries' settings for the whole process, made once: they serve only this reader.
  static const bool configured = [] {
    av_log_set_level(AV_LOG_QUIET);  // the reader says why it failed
    av_max_alloc(kMaxAllocation);
    return true;
  }();
  (void)configured;
}

bool VideoFrameReader::Interrupted() {
  if (!m_stopped && m_interrupted && m_interrupted()) m_stopped = true;
  return m_stopped;
}

int VideoFrameReader::ReadPacket(uint8_t* buffer, int size) {
  if (Interrupted()) return AVERROR_EXIT;
  const int read = m_source.Read(buffer, size);
  if (read < 0) return AVERROR(EIO);
  if (read == 0) return AVERROR_EOF;
  m_position += read;
  return read;
}

int64_t VideoFrameReader::Seek(int64_t offset, int whence) {
  const int64_t size = m_source.Size();
  int64_t target;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return size >= 0 ? size : AVERROR(ENOSYS);
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = m_position + offset; break;
    case SEEK_END:
      if (size < 0) return AVERROR(ENOSYS);
      target = size + offset;
      break;
    default: return AVERROR(EINVAL);
  }
  if (Interrupted()) return AVERROR_EXIT;
  if (target < 0 || !m_source.SeekTo(target)) return AVERROR(EIO);
  m_position = target;
  return target;
}

FrameResult VideoFrameReader::Fail(FrameResult result, std::string reason) {
  m_reason = m_stopped ? "stopped" : std::move(reason);
  return m_stopped ? FrameResult::kStopped : result;
}

FrameResult VideoFrameReader::Take(int side, VideoFrame* frame) {
  *frame = VideoFrame();
  m_reason.clear();
  m_stopped = false;
  m_position = 0;
  side = std::clamp(side, 1, kMaxSide);

  // The container, from the first bytes.
  uint8_t head[kHeadSize];
  size_t got = 0;
  while (got < kHeadSize && !Interrupted()) {
    const int read = m_source.Read(head + got, static_cast<int>(kHeadSize - got));
    if (read <= 0) break;
    got += static_cast<size_t>(read);
  }
  if (got < kHeadSize) return Fail(FrameResult::kNotAVideo, "too short for a video");
  const auto container = std::find_if(std::begin(kContainers), std::end(kContainers),
                                      [&head](const Container& c) { return c.matches(head); });
  if (container == std::end(kContainers)) return Fail(FrameResult::kNotAVideo, "not a video format the thumbnailer reads");
  if (!m_source.SeekTo(0)) return Fail(FrameResult::kUnreadable, "cannot go back to its start");

  // The demuxer, on our own I/O, opening nothing else.
  Session s;
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!buffer) return Fail(FrameResult::kUnreadable, "no memory");
  s.io = avio_alloc_context(buffer, kIoBufferSize, 0, this, ReadCallback, nullptr, SeekCallback);
  if (!s.io) {
    av_free(buffer);
    return Fail(FrameResult::kUnreadable, "no memory");
  }
  s.format = avformat_alloc_context();
  if (!s.format) return Fail(FrameResult::kUnreadable, "no memory");
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  s.format->interrupt_callback = {InterruptCallback, this};
  s.format->io_open = RefuseOpen;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "format_whitelist", kDemuxers, 0);
  av_dict_set(&options, "codec_whitelist", kDecoders, 0);
  av_dict_set(&options, "max_streams", kMaxStreams, 0);
  av_dict_set(&options, "enable_drefs", "0", 0);
  const int opened = avformat_open_input(&s.format, "", av_find_input_format(container->demuxer), &options);
  av_dict_free(&options);
  if (opened < 0) return Fail(FrameResult::kUnreadable, "its container can't be read (" + ErrorText(opened) + ")");

  // The first video stream of a codec we decode; the others are skipped.
  int index = -1;
  for (unsigned i = 0; i < s.format->nb_streams; ++i) {
    AVStream* stream = s.format->streams[i];
    stream->discard = AVDISCARD_ALL;
    if (index < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && Decodable(stream->codecpar->codec_id)) {
      index = static_cast<int>(i);
    }
  }
  if (index < 0) return Fail(FrameResult::kNotAVideo, "no video of a codec the thumbnailer decodes");
  AVStream* stream = s.format->streams[index];
  stream->discard = AVDISCARD_DEFAULT;
  const AVCodecParameters* parameters = stream->codecpar;
  if (parameters->width < 0 || parameters->height < 0 || int64_t{parameters->width} * parameters->height > kMaxPixels) {
    return Fail(FrameResult::kUnreadable, "its frames are too large");
  }
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return Fail(FrameResult::kNotAVideo, "no decoder for its codec");
  s.codec = avcodec_alloc_context3(decoder);
  if (!s.codec || avcodec_parameters_to_context(s.codec, parameters) < 0) return Fail(FrameResult::kUnreadable, "no memory");
  s.codec->thread_count = 1;
  s.codec->max_pixels = kMaxPixels;
  AVDictionary* codecOptions = nullptr;
  av_dict_set(&codecOptions, "codec_whitelist", kDecoders, 0);
  const int ready = avcodec_open2(s.codec, decoder, &codecOptions);
  av_dict_free(&codecOptions);
  if (ready < 0) return Fail(FrameResult::kUnreadable, "its decoder can't start (" + ErrorText(ready) + ")");
  s.packet = av_packet_alloc();
  s.frame = av_frame_alloc();
  if (!s.packet || !s.frame) return Fail(FrameResult::kUnreadable, "no memory");

  // A tenth of the way in, else from the start.
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  int64_t duration = stream->duration;
  if (duration <= 0 && s.format->duration > 0) duration = av_rescale_q(s.format->duration, AV_TIME_BASE_Q, stream->time_base);
  const bool sought = duration > 0 && av_seek_frame(s.format, index, start + duration / 10, AVSEEK_FLAG_BACKWARD) >= 0;
  bool decoded = sought && s.DecodeFrame(*this, index);
  if (!decoded && !Interrupted() && (!sought || av_seek_frame(s.format, index, start, AVSEEK_FLAG_BACKWARD) >= 0)) {
    avcodec_flush_buffers(s.codec);
    decoded = s.DecodeFrame(*this, index);
  }
  if (!decoded) return Fail(FrameResult::kUnreadable, "no frame could be decoded");
  const AVFrame* picture = s.frame;
  if (picture->width <= 0 || picture->height <= 0 || int64_t{picture->width} * picture->height > kMaxPixels) {
    return Fail(FrameResult::kUnreadable, "its frames are too large");
  }

  // Upright, its proportions in pixels kept (as thumbnails have always been, whatever the shape of
  // the pixels), fitted to the side asked for.
  const int turns = QuarterTurns(stream);
  int64_t shownWidth = picture->width, shownHeight = picture->height;
  if (turns % 2) std::swap(shownWidth, shownHeight);
  const auto fit = [side](int64_t part, int64_t whole) { return int(std::max<int64_t>(1, (side * part + whole / 2) / whole)); };
  const int fittedWidth = shownWidth >= shownHeight ? side : fit(shownWidth, shownHeight);
  const int fittedHeight = shownWidth >= shownHeight ? fit(shownHeight, shownWidth) : side;
  const int scaledWidth = turns % 2 ? fittedHeight : fittedWidth, scaledHeight = turns % 2 ? fittedWidth : fittedHeight;

  s.scaler = sws_getContext(picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), scaledWidth,
                            scaledHeight, AV_PIX_FMT_BGR0, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!s.scaler) return Fail(FrameResult::kUnreadable, "its pixel format can't be converted");
  const int stride = FFALIGN(scaledWidth * 4, 64);
  std::vector<uint8_t> scaled(size_t(stride) * scaledHeight + 64);
  uint8_t* planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {stride, 0, 0, 0};
  if (sws_scale(s.scaler, picture->data, picture->linesize, 0, picture->height, planes, strides) != scaledHeight) {
    return Fail(FrameResult::kUnreadable, "its frame can't be scaled");
  }
  frame->width = fittedWidth;
  frame->height = fittedHeight;
  frame->pixels.resize(size_t(fittedWidth) * fittedHeight * 4);
  uint8_t* out = frame->pixels.data();
  for (int y = 0; y < fittedHeight; ++y) {
    for (int x = 0; x < fittedWidth; ++x, out += 4) {
      const auto [sx, sy] = SourceOf(turns, x, y, scaledWidth, scaledHeight);
      std::memcpy(out, scaled.data() + size_t(sy) * stride + size_t(sx) * 4, 3);
      out[3] = 0;
    }
  }
  return FrameResult::kTaken;
}

}  // namespace platform::videoframes

platform::videoframes::FrameResult platform_videoframes_take(platform::videoframes::VideoSource& source,
                                                             const std::function<bool()>& interrupted, int side,
                                                             platform::videoframes::VideoFrame* frame,
                                                             std::string* reason) {
  using platform::videoframes::FrameResult;
  platform::videoframes::VideoFrameReader reader(source, interrupted);
  FrameResult result;
  try {
    result = reader.Take(side, frame);
  } catch (const std::bad_alloc&) {
    *frame = {};
    if (reason) *reason = "no memory";
    return FrameResult::kUnreadable;
  }
  if (reason) *reason = reader.Reason();
  return result;
}
