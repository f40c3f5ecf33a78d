/*
 * Encodes RGB frames and an optional mono sound track into an MP4 on a worker thread. Open builds
 * the FFmpeg objects and starts the worker, AddFrame queues copies of the pictures, and Run
 * encodes each one with the sound that belongs to its time. Both kinds of frame pass through Send,
 * which writes the finished packets to the container. The first error ends the worker, makes
 * AddFrame return false and is reported by Finish. Finish joins the worker before it touches the
 * codecs itself, and the file gets its name only after everything has been written.
 */
#include "backends/ffmpeg/FfmpegClipEncoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kovra {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

std::unique_ptr<ClipEncoder> CreateFfmpegClipEncoder() { return std::make_unique<FfmpegClipEncoder>(); }

FfmpegClipEncoder::~FfmpegClipEncoder() {
    // An encoder dropped before Finish is a clip that was stopped: it leaves no file, not a short one.
    if (open_) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            changed_.notify_all();
        }
        // Run encodes the frames still queued before it returns, so this can take as long as up to
        // SLOTS pictures need. Close must wait for it, because the worker uses the objects that
        // Close frees.
        worker_.join();
        open_ = false;
    }
    Close();
    // Dropped without Commit, so the clip's name is never given to the unfinished file.
    file_.reset();
}

bool FfmpegClipEncoder::Open(const std::string& path, const ClipFormat& format, std::vector<float> sound,
                             std::string& error) {
    if (open_) {
        error = "the encoder is already open";
        return false;
    }
    // YUV 4:2:0 stores one pair of colour samples for each 2x2 block of pixels, hence the even
    // sides. The rates are used as divisors in time bases and in the sound arithmetic, so zero
    // must not get through.
    if (format.width <= 0 || format.height <= 0 || format.width % 2 || format.height % 2 || format.fps <= 0 ||
        format.sampleRate <= 0) {
        error = "the clip needs an even width and height and a positive frame and sample rate";
        return false;
    }
    path_ = path;
    file_ = std::make_unique<AtomicFile>();
    if (!file_->Open(path, error)) {
        file_.reset();
        return false;
    }
    format_ = format;
    sound_ = std::move(sound);
    soundDone_ = 0;
    framesEncoded_ = 0;
    // OpenCodecs returns at its first failure without cleaning up; Close then frees whatever had
    // been made by that point.
    if (!OpenCodecs(error)) {
        Close();
        file_.reset();
        return false;
    }
    // Three bytes per pixel: 1920x1080 takes 6,220,800 bytes a slot and 24,883,200 for the four.
    // The cast comes first so that the product is not computed in `int`.
    for (auto& slot : slots_) slot.assign(static_cast<size_t>(format.width) * format.height * 3, 0);
    head_ = count_ = next_ = added_ = 0;
    closing_ = failed_ = false;
    error_.clear();
    open_ = true;
    // Started last, when the state it reads has been set. From here until the join the codec
    // objects belong to the worker.
    worker_ = std::thread([this] { Run(); });
    return true;
}

bool FfmpegClipEncoder::OpenCodecs(std::string& error) {
    int r = avformat_alloc_output_context2(&format_ctx_, nullptr, "mp4", path_.c_str());
    if (r < 0 || !format_ctx_) {
        error = "cannot make an MP4 container: " + AvError(r);
        return false;
    }
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    // Any other H.264 encoder in the library will do when libx264 is not built in.
    if (!h264) h264 = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!h264) {
        error = "this FFmpeg has no H.264 encoder";
        return false;
    }
    videoStream_ = avformat_new_stream(format_ctx_, nullptr);
    video_ = avcodec_alloc_context3(h264);
    if (!videoStream_ || !video_) {
        error = "out of memory for the video stream";
        return false;
    }
    video_->width = format_.width;
    video_->height = format_.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so a picture's pts is simply its index: at 30 fps frame 45 is shown
    // at 1.5 seconds.
    video_->time_base = AVRational{1, format_.fps};
    video_->framerate = AVRational{format_.fps, 1};
    // At most one second between key frames, which keeps seeking in the clip quick.
    video_->gop_size = format_.fps;
    // Without B-frames the packets leave the encoder in the order in which the pictures are shown.
    video_->max_b_frames = 0;
    // MP4 keeps the codec's headers in the container instead of repeating them in the stream. The
    // flag has to be set before the encoder is opened.
    if (format_ctx_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // Fast enough to beat real time on a desktop while keeping crashes sharp.
    av_opt_set(video_->priv_data, "preset", "veryfast", 0);
    // The results of these two calls are ignored: an encoder that lacks the options is opened with
    // its own defaults.
    av_opt_set(video_->priv_data, "crf", "21", 0);
    if ((r = avcodec_open2(video_, h264, nullptr)) < 0) {
        error = "cannot open the H.264 encoder: " + AvError(r);
        return false;
    }
    avcodec_parameters_from_context(videoStream_->codecpar, video_);
    videoStream_->time_base = video_->time_base;

    // With no sound the clip gets no audio stream; `audio_` stays null, which the later sound
    // steps test.
    if (!sound_.empty()) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        audioStream_ = aac ? avformat_new_stream(format_ctx_, nullptr) : nullptr;
        audio_ = aac ? avcodec_alloc_context3(aac) : nullptr;
        if (!audio_ || !audioStream_) {
            error = "this FFmpeg has no AAC encoder";
            return false;
        }
        // Planar float gives each channel its own plane, so the single channel lies entirely in
        // `data[0]`.
        audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio_->sample_rate = format_.sampleRate;
        av_channel_layout_default(&audio_->ch_layout, 1);
        audio_->bit_rate = 96000;
        audio_->time_base = AVRational{1, format_.sampleRate};
        if (format_ctx_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((r = avcodec_open2(audio_, aac, nullptr)) < 0) {
            error = "cannot open the AAC encoder: " + AvError(r);
            return false;
        }
        avcodec_parameters_from_context(audioStream_->codecpar, audio_);
        audioStream_->time_base = audio_->time_base;
        samples_ = av_frame_alloc();
        samples_->format = AV_SAMPLE_FMT_FLTP;
        samples_->sample_rate = format_.sampleRate;
        av_channel_layout_copy(&samples_->ch_layout, &audio_->ch_layout);
        // The encoder sets its frame size when it is opened; 1024 stands in when it reports none.
        samples_->nb_samples = audio_->frame_size > 0 ? audio_->frame_size : 1024;
        if (av_frame_get_buffer(samples_, 0) < 0) {
            error = "out of memory for the sound frame";
            return false;
        }
    }

    picture_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!picture_ || !packet_) {
        error = "out of memory for the frames";
        return false;
    }
    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = format_.width;
    picture_->height = format_.height;
    if (av_frame_get_buffer(picture_, 0) < 0) {
        error = "out of memory for the picture";
        return false;
    }
    // Both sizes are the same, so only the pixel format is converted.
    scale_ = sws_getContext(format_.width, format_.height, AV_PIX_FMT_RGB24, format_.width, format_.height,
                            AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scale_) {
        error = "cannot convert RGB to YUV";
        return false;
    }
    // FFmpeg writes (and seeks) by name: the name of our own new file, not the clip's.
    if ((r = avio_open(&format_ctx_->pb, file_->OpenablePath().c_str(), AVIO_FLAG_WRITE)) < 0) {
        error = "cannot write " + path_ + ": " + AvError(r);
        return false;
    }
    // Needs the streams' parameters and the open output from the steps above. It may also replace
    // the streams' time bases, which is why Send rescales.
    if ((r = avformat_write_header(format_ctx_, nullptr)) < 0) {
        error = "cannot write the MP4 header: " + AvError(r);
        return false;
    }
    return true;
}

// Blocks while all the slots are taken. The input is width * height * 3 bytes with no padding
// between rows. It expects a single calling thread: `count_` grows only after the copy, so with
// three slots counted a second caller could pass the wait meanwhile and take a slot still in use.
bool FfmpegClipEncoder::AddFrame(const uint8_t* rgbTopFirst) {
    if (!open_) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return count_ < SLOTS || failed_; });
    if (failed_) return false;
    int slot = next_;
    next_ = (next_ + 1) % SLOTS;
    // The worker counts the slot it encodes until it is done, so with fewer than SLOTS counted the
    // next slot in turn is free: the copy needs no lock.
    lock.unlock();
    std::memcpy(slots_[slot].data(), rgbTopFirst, slots_[slot].size());
    lock.lock();
    // The worker may have finished a frame during the copy, but it moves `head_` up and `count_`
    // down together, so the place stays the same: head 3 and count 2 give 5 % 4 = 1, and after one
    // frame head 0 and count 1 give 1 again.
    queue_[(head_ + count_) % SLOTS] = slot;
    ++count_;
    ++added_;
    changed_.notify_all();
    return true;
}

void FfmpegClipEncoder::Run() {
    for (;;) {
        int slot;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return count_ > 0 || closing_; });
            if (count_ == 0) return;  // closing and drained
            slot = queue_[head_];
        }
        std::string error;
        // Sound follows up to the end of this picture: at 48000 Hz and 30 fps the first frame
        // allows 1600 samples, the second 3200. Multiplying before dividing keeps rounding from
        // adding up: at 44100 Hz and 24 fps a frame lasts 1837.5 samples, yet two give exactly
        // 3675.
        bool ok = EncodeVideo(slots_[slot].data(), framesEncoded_, error) &&
                  EncodeSoundUntil((framesEncoded_ + 1) * format_.sampleRate / format_.fps, error);
        ++framesEncoded_;
        std::lock_guard<std::mutex> lock(mutex_);
        head_ = (head_ + 1) % SLOTS;
        --count_;
        if (!ok && !failed_) {
            failed_ = true;
            error_ = error;
        }
        // Wakes a caller waiting for a free slot, and also one that must learn of the failure,
        // since after an error no slot is freed again.
        changed_.notify_all();
        if (failed_) return;
    }
}

bool FfmpegClipEncoder::EncodeVideo(const uint8_t* rgb, int64_t pts, std::string& error) {
    // The encoder may still hold a reference to the last picture's buffer; in that case the frame
    // gets a new buffer instead of overwriting the old one.
    if (av_frame_make_writable(picture_) < 0) {
        error = "the picture frame cannot be written";
        return false;
    }
    const uint8_t* src[1] = {rgb};
    const int stride[1] = {format_.width * 3};
    sws_scale(scale_, src, stride, 0, format_.height, picture_->data, picture_->linesize);
    picture_->pts = pts;
    return Send(video_, videoStream_, picture_, error);
}

// Sends whole codec frames up to `until` and leaves the remainder for a later call, except at the
// end of the sound. With 2500 samples and frames of 1024, `until` 2400 sends two frames and stops
// at 2048; `until` 2500 sends a third with the last 452 samples and 572 zeros. Once all is sent,
// further calls do nothing.
bool FfmpegClipEncoder::EncodeSoundUntil(int64_t until, std::string& error) {
    if (!audio_) return true;
    until = std::min<int64_t>(until, static_cast<int64_t>(sound_.size()));
    while (soundDone_ + samples_->nb_samples <= until ||
           (until == static_cast<int64_t>(sound_.size()) && soundDone_ < until)) {
        if (av_frame_make_writable(samples_) < 0) {
            error = "the sound frame cannot be written";
            return false;
        }
        auto* out = reinterpret_cast<float*>(samples_->data[0]);
        int64_t n = std::min<int64_t>(samples_->nb_samples, static_cast<int64_t>(sound_.size()) - soundDone_);
        std::copy(sound_.begin() + soundDone_, sound_.begin() + soundDone_ + n, out);
        std::fill(out + n, out + samples_->nb_samples, 0.0f);
        // The audio time base is one sample, so the position in `sound_` is the timestamp.
        samples_->pts = soundDone_;
        soundDone_ += n;
        if (!Send(audio_, audioStream_, samples_, error)) return false;
        if (n < samples_->nb_samples) break;
    }
    return true;
}

// Gives the codec one frame and writes all the packets it has ready. A null `frame` starts the
// flush, after which the loop runs until the codec reports its end.
bool FfmpegClipEncoder::Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    int r = avcodec_send_frame(codec, frame);
    if (r < 0) {
        error = "the encoder refused a frame: " + AvError(r);
        return false;
    }
    for (;;) {
        r = avcodec_receive_packet(codec, packet_);
        // EAGAIN only means that the codec wants more input before its next packet, so neither
        // code is an error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            error = "encoding failed: " + AvError(r);
            return false;
        }
        // The codec counts in its own time base, while the container may have chosen another for
        // the stream when the header was written.
        av_packet_rescale_ts(packet_, codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        // Takes over the packet's data and leaves `packet_` blank, so it can be received into
        // again without an unref.
        r = av_interleaved_write_frame(format_ctx_, packet_);
        if (r < 0) {
            error = "cannot write to " + path_ + ": " + AvError(r);
            return false;
        }
    }
}

bool FfmpegClipEncoder::Finish(std::string& error) {
    if (!open_) {
        error = "the encoder is not open";
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    // The worker drains the queue first. After the join its fields, `failed_` and `error_` can be
    // read without the lock.
    worker_.join();
    open_ = false;
    bool ok = !failed_;
    if (!ok) error = error_;
    if (ok && added_ == 0) {
        ok = false;
        error = "the clip has no frame";
    }
    // The rest of the sound, then both encoders flushed.
    if (ok) ok = EncodeSoundUntil(static_cast<int64_t>(sound_.size()), error);
    // Each encoder may still hold delayed frames; they must be written before the trailer, which
    // completes the MP4's index.
    if (ok) ok = Send(video_, videoStream_, nullptr, error);
    if (ok && audio_) ok = Send(audio_, audioStream_, nullptr, error);
    if (ok) {
        int r = av_write_trailer(format_ctx_);
        if (r < 0) {
            ok = false;
            error = "cannot finish the MP4: " + AvError(r);
        }
    }
    // Closes the output before Commit, so that bytes still buffered by FFmpeg reach the file
    // before it gets its name.
    Close();
    if (ok) ok = file_->Commit(error);
    file_.reset();
    return ok;
}

// Copes with a half-built or already closed encoder: the FFmpeg free functions accept null, and
// the pointers are null afterwards. The output is closed first because `pb` is reached through the
// context.
void FfmpegClipEncoder::Close() {
    if (format_ctx_ && format_ctx_->pb) avio_closep(&format_ctx_->pb);
    avformat_free_context(format_ctx_);
    format_ctx_ = nullptr;
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    av_frame_free(&picture_);
    av_frame_free(&samples_);
    av_packet_free(&packet_);
    sws_freeContext(scale_);
    scale_ = nullptr;
    // The streams belonged to the format context and were freed with it, so these pointers are
    // only cleared.
    videoStream_ = audioStream_ = nullptr;
}

}  // namespace kovra
