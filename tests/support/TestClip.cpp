/*
 * Encodes a synthetic MP4 whose pictures can be told apart by colour. MakeClip opens the encoders
 * and copies their settings into the streams, then writes the header, the pictures, the optional
 * tone and the trailer, in that order. Pictures and sound both go through Encoder::Send, which
 * moves packets from codec to muxer and drains a codec when given a null frame. Failures are
 * reported through Fail, and Encoder's destructor releases whatever was set up by then.
 */
#include "support/TestClip.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace kovra::test {

// The colours repeat every six frames, so frames 0 and 6 look alike; frame 1 gives {70, 185, 200}.
std::array<uint8_t, 3> ClipColor(int frame) {
    const int i = frame % 6;
    return {static_cast<uint8_t>(30 + 40 * i), static_cast<uint8_t>(220 - 35 * i),
            static_cast<uint8_t>(i % 2 ? 200 : 60)};
}

namespace {

struct Encoder {
    AVFormatContext* out = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Runs on early returns too, so members may still be null. The file has to be closed before
    // the context that holds its pb is freed.
    ~Encoder() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (out && out->pb) avio_closep(&out->pb);
        avformat_free_context(out);
    }
    // One frame may yield no packet or several, so it reads until the codec wants more input
    // (EAGAIN) or is drained (EOF); both count as success. The write takes over the packet's data
    // and leaves it blank, ready for the next turn.
    int Send(AVCodecContext* c, AVStream* s, AVFrame* f) {
        int r = avcodec_send_frame(c, f);
        while (r >= 0) {
            r = avcodec_receive_packet(c, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
            if (r < 0) return r;
            // Without a duration the muxer's edit list cuts the last frame off.
            if (c->codec_type == AVMEDIA_TYPE_VIDEO && packet->duration == 0) packet->duration = 1;
            // Codec ticks become stream ticks here, because writing the header may have changed
            // the stream's time base.
            av_packet_rescale_ts(packet, c->time_base, s->time_base);
            packet->stream_index = s->index;
            if ((r = av_interleaved_write_frame(out, packet)) < 0) return r;
        }
        return r;
    }
};

// Returns false so that callers can report and leave in one statement; a null `error` drops the
// message.
bool Fail(std::string* error, const std::string& what, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    if (error) *error = what + ": " + text;
    return false;
}

}  // namespace

bool MakeClip(const std::string& path, const ClipOptions& options, std::string* error) {
    // The encoders' statistics would bury the test output; the caller's level comes back after.
    struct QuietLog {
        int before = av_log_get_level();
        QuietLog() { av_log_set_level(AV_LOG_ERROR); }
        ~QuietLog() { av_log_set_level(before); }
    } quiet;
    // Declared after `quiet` and so destroyed first: anything the encoders print while closing is
    // still silenced.
    Encoder e;
    int r = avformat_alloc_output_context2(&e.out, nullptr, "mp4", path.c_str());
    if (r < 0) return Fail(error, "output", r);
    const AVCodec* vc = avcodec_find_encoder_by_name(options.codec);
    if (!vc) return Fail(error, std::string("no encoder ") + options.codec, AVERROR_ENCODER_NOT_FOUND);
    e.video = avcodec_alloc_context3(vc);
    e.video->width = options.width;
    e.video->height = options.height;
    e.video->time_base = {1, options.fps};
    e.video->framerate = {options.fps, 1};
    e.video->pix_fmt = AV_PIX_FMT_YUV420P;
    e.video->gop_size = 12;
    e.video->bit_rate = 2'000'000;
    // Must be set before avcodec_open2, which then puts the codec headers in extradata for the
    // copy into codecpar below.
    if (e.out->oformat->flags & AVFMT_GLOBALHEADER) e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(e.video, vc, nullptr)) < 0) return Fail(error, "video encoder", r);
    e.videoStream = avformat_new_stream(e.out, nullptr);
    avcodec_parameters_from_context(e.videoStream->codecpar, e.video);
    e.videoStream->time_base = e.video->time_base;

    if (options.sound) {
        const AVCodec* ac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        e.audio = avcodec_alloc_context3(ac);
        e.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        e.audio->sample_rate = 44100;
        e.audio->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
        e.audio->bit_rate = 128000;
        e.audio->time_base = {1, 44100};
        if (e.out->oformat->flags & AVFMT_GLOBALHEADER) e.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((r = avcodec_open2(e.audio, ac, nullptr)) < 0) return Fail(error, "sound encoder", r);
        e.audioStream = avformat_new_stream(e.out, nullptr);
        avcodec_parameters_from_context(e.audioStream->codecpar, e.audio);
        e.audioStream->time_base = e.audio->time_base;
    }
    if ((r = avio_open(&e.out->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return Fail(error, "open " + path, r);
    if ((r = avformat_write_header(e.out, nullptr)) < 0) return Fail(error, "header", r);
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();

    for (int i = 0; i < options.frames; ++i) {
        // Unref drops the old buffer and resets the fields, so format and size are set again. The
        // new buffer keeps this picture from overwriting one the encoder still holds.
        av_frame_unref(e.frame);
        e.frame->format = AV_PIX_FMT_YUV420P;
        e.frame->width = options.width;
        e.frame->height = options.height;
        if ((r = av_frame_get_buffer(e.frame, 0)) < 0) return Fail(error, "frame", r);
        // BT.601 limited range, what the decoder's conversion back to RGB assumes.
        const auto c = ClipColor(i);
        const double R = c[0] / 255.0, G = c[1] / 255.0, B = c[2] / 255.0;
        // Frame 0, {30, 220, 60}, becomes y 140, u 86, v 56.
        const auto y = static_cast<uint8_t>(std::lround(16 + 65.481 * R + 128.553 * G + 24.966 * B));
        const auto u = static_cast<uint8_t>(std::lround(128 - 37.797 * R - 74.203 * G + 112.0 * B));
        const auto v = static_cast<uint8_t>(std::lround(128 + 112.0 * R - 93.786 * G - 18.214 * B));
        // Seeded from the frame number, so each run draws the same noise; xorshift needs a nonzero
        // start.
        uint32_t noise = 2463534242u + static_cast<uint32_t>(i);
        for (int row = 0; row < options.height; ++row)
            for (int x = 0; x < options.width; ++x) {
                int value = y;
                if (options.textured) {
                    noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
                    // Diagonal bands 8 pixels wide, moving 4 pixels per frame, add -20 or +20 and
                    // the noise -12 to 11, so luma 140 spreads over 108 to 171.
                    value += ((x + row + 4 * i) / 8 % 2) * 40 - 20 + static_cast<int>(noise % 24) - 12;
                }
                // Rows are linesize bytes apart, which padding can make more than the width.
                e.frame->data[0][row * e.frame->linesize[0] + x] = static_cast<uint8_t>(std::clamp(value, 16, 235));
            }
        // Chroma has half the size each way, rounded up for odd dimensions.
        for (int row = 0; row < (options.height + 1) / 2; ++row)
            for (int x = 0; x < (options.width + 1) / 2; ++x) {
                e.frame->data[1][row * e.frame->linesize[1] + x] = u;
                e.frame->data[2][row * e.frame->linesize[2] + x] = v;
            }
        e.frame->pts = i;
        if ((r = e.Send(e.video, e.videoStream, e.frame)) < 0) return Fail(error, "encode", r);
    }
    // Releases pictures the encoder held back; without it the clip could lose its last frames.
    if ((r = e.Send(e.video, e.videoStream, nullptr)) < 0) return Fail(error, "flush", r);

    if (options.sound) {
        const int total = 44100 * options.frames / options.fps;
        const int chunk = e.audio->frame_size;
        // Only whole chunks are sent, so the tone can overrun the pictures: 6 frames at 25 fps
        // need 10584 samples, and chunks of 1024 give 11264.
        for (int start = 0; start < total; start += chunk) {
            av_frame_unref(e.frame);
            e.frame->format = AV_SAMPLE_FMT_FLTP;
            e.frame->sample_rate = 44100;
            e.frame->nb_samples = chunk;
            av_channel_layout_copy(&e.frame->ch_layout, &e.audio->ch_layout);
            if ((r = av_frame_get_buffer(e.frame, 0)) < 0) return Fail(error, "sound frame", r);
            for (int ch = 0; ch < 2; ++ch) {
                auto* samples = reinterpret_cast<float*>(e.frame->data[ch]);
                // Using start + i keeps the sine's phase unbroken across chunks.
                for (int i = 0; i < chunk; ++i) samples[i] = 0.3f * std::sin(2 * M_PI * 440 * (start + i) / 44100.0);
            }
            e.frame->pts = start;
            if ((r = e.Send(e.audio, e.audioStream, e.frame)) < 0) return Fail(error, "encode sound", r);
        }
        if ((r = e.Send(e.audio, e.audioStream, nullptr)) < 0) return Fail(error, "flush sound", r);
    }
    // Comes after both flushes, since it writes the index that players need to find the packets.
    if ((r = av_write_trailer(e.out)) < 0) return Fail(error, "trailer", r);
    return true;
}

}  // namespace kovra::test
