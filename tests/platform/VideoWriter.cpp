// VideoWriter.cpp - encoding the quarters with libavcodec, muxed by libavformat into memory.
#include "VideoWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace platformtest {

namespace {

// The muxer's output: bytes written at a position it may move back to.
struct Memory {
  std::vector<uint8_t> bytes;
  // Where the next write lands. A seek may put it past the end; the bytes grow only when something
  // is written there.
  int64_t position = 0;
};

// Overwrites what lies at the position and grows the memory only for what runs past its end: with
// 100 bytes held, 8 written at 40 leave 100, while 8 written at 96 make 104. A gap left by a seek
// is filled with zeros by the resize.
int WriteCallback(void* opaque, uint8_t* buffer, int size) {
  auto* memory = static_cast<Memory*>(opaque);
  if (memory->bytes.size() < size_t(memory->position) + size) memory->bytes.resize(size_t(memory->position) + size);
  std::memcpy(memory->bytes.data() + memory->position, buffer, size_t(size));
  memory->position += size;
  return size;
}

int64_t SeekCallback(void* opaque, int64_t offset, int whence) {
  auto* memory = static_cast<Memory*>(opaque);
  const int64_t size = static_cast<int64_t>(memory->bytes.size());
  // AVSEEK_FORCE is a flag that may be or-ed into whence, so it is masked off before the cases are
  // compared.
  switch (whence & ~AVSEEK_FORCE) {
    // A question about the size, not a move: the position must stay where it is.
    case AVSEEK_SIZE: return size;
    case SEEK_SET: memory->position = offset; break;
    case SEEK_CUR: memory->position += offset; break;
    case SEEK_END: memory->position = size + offset; break;
    default: return -1;
  }
  return memory->position;
}

// The quarters as packed RGB.
std::vector<uint8_t> Quarters(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // At 160x120 the right half starts at x = 80 and the bottom half at y = 60; an odd size
      // gives its extra column or row to the right or bottom.
      const bool right = x >= width / 2, bottom = y >= height / 2;
      const uint8_t r = !bottom && !right ? 255 : bottom && right ? 255 : 0;
      const uint8_t g = !bottom && right ? 255 : bottom && right ? 255 : 0;
      const uint8_t b = bottom ? 255 : 0;
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = r, p[1] = g, p[2] = b;
    }
  }
  return rgb;
}

// Owns every FFmpeg object of one video. The pointers start null so that the destructor can clean
// up wherever Write gave up. The I/O context keeps the address of `memory`, so a Writer must stay
// in place once Write has run.
struct Writer {
  Memory memory;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* converter = nullptr;
  AVStream* stream = nullptr;

  ~Writer() {
    sws_freeContext(converter);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    // Neither the format context nor avio_context_free releases a custom buffer. It is freed
    // through the context, since libavformat may have replaced the one first given.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  // Sends a frame (null: the end) and writes every packet it gives.
  bool Encode(AVFrame* input) {
    if (avcodec_send_frame(codec, input) < 0) return false;
    // Stops when the encoder wants more input or, after the null frame, has been drained; one
    // frame may give no packet at once.
    while (avcodec_receive_packet(codec, packet) == 0) {
      // The muxer may choose its own time base when the header is written: pts 3 in tenths of a
      // second becomes 300 in a base of 1/1000.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
    return true;
  }

  bool Write(const VideoSpec& spec) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(spec.encoder);
    if (!encoder || avformat_alloc_output_context2(&format, nullptr, spec.muxer, nullptr) < 0) return false;
    stream = avformat_new_stream(format, nullptr);
    codec = avcodec_alloc_context3(encoder);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!stream || !codec || !frame || !packet) return false;
    codec->width = spec.width;
    codec->height = spec.height;
    codec->time_base = {1, 10};
    codec->framerate = {10, 1};
    // With the default 10 frames, this spaces the key frames at 0 and 5; without B-frames, packets
    // keep the order of display.
    codec->gop_size = 5;
    codec->max_b_frames = 0;
    codec->pix_fmt = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    codec->flags |= AV_CODEC_FLAG_QSCALE;  // a fine quality, so that the colours stay near
    codec->global_quality = FF_QP2LAMBDA * 2;
    codec->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // Must be set before the encoder is opened, which then puts its headers in the extradata
    // copied to the stream below.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(codec->priv_data, "x265-params", "log-level=none", 0);  // only libx265 has it
    if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
      return false;
    stream->time_base = codec->time_base;
    if (spec.turns) {
      // The matrix is nine 32-bit integers and has to be on the stream before the header is
      // written.
      uint8_t* matrix = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t));
      if (!matrix) return false;
      av_display_rotation_set(reinterpret_cast<int32_t*>(matrix), 90.0 * spec.turns);  // clockwise, as it sets it
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(4096));
    // Opened for writing only, hence no read callback; the two others receive `memory` as their
    // opaque pointer.
    io = avio_alloc_context(buffer, 4096, 1, &memory, nullptr, WriteCallback, SeekCallback);
    if (!io) return false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_write_header(format, nullptr) < 0) return false;

    frame->format = codec->pix_fmt;
    frame->width = spec.width;
    frame->height = spec.height;
    // The format and size set above decide how much is allocated.
    if (av_frame_get_buffer(frame, 0) < 0) return false;
    converter = sws_getContext(spec.width, spec.height, AV_PIX_FMT_RGB24, spec.width, spec.height, codec->pix_fmt,
                               SWS_POINT, nullptr, nullptr, nullptr);
    if (!converter) return false;
    const std::vector<uint8_t> rgb = Quarters(spec.width, spec.height);
    const uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {spec.width * 3};
    for (int i = 0; i < spec.frames; ++i) {
      // The encoder may still hold a reference to the last frame's buffer; this gives the frame
      // its own copy in that case.
      if (av_frame_make_writable(frame) < 0) return false;
      sws_scale(converter, planes, strides, 0, spec.height, frame->data, frame->linesize);
      // Counted in the codec's time base of 1/10 second, so frame 7 is shown at 0.7 s.
      frame->pts = i;
      if (!Encode(frame)) return false;
    }
    // The delayed packets must be drained before the trailer, which flushes the I/O context and
    // may seek back to complete earlier fields.
    return Encode(nullptr) && av_write_trailer(format) == 0;
  }
};

}  // namespace

std::vector<uint8_t> WriteVideo(const VideoSpec& spec) {
  av_log_set_level(AV_LOG_QUIET);
  Writer writer;
  if (!writer.Write(spec)) return {};
  // A member of a local is not moved implicitly; without std::move the whole video would be
  // copied.
  return std::move(writer.memory.bytes);
}

}  // namespace platformtest
