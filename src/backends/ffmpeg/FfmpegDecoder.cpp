/*
 * Decodes a video file on its own thread into a fixed set of picture slots and a ring of stereo
 * sound. The worker opens the file, reads packets, converts pictures into free slots and queues
 * them; the main thread takes due pictures with TakeFrame and sound with ReadSound, and each freed
 * slot lets the worker go on. The mutex guards the queue, the ring and the status, while the
 * FFmpeg objects belong to the worker until it is joined. Rewind raises a generation number, by
 * which the worker recognises and drops output of the earlier pass.
 */
#include "backends/ffmpeg/FfmpegDecoder.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/log.h"

namespace kovra {

namespace {

// The demuxers a video of ours may need: MP4 and QuickTime, Matroska and WebM.
constexpr const char* FFMPEG_CONTAINERS = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The caller owns the returned context. On failure the result is null with `error` set, since
// avcodec_free_context also clears the pointer.
AVCodecContext* OpenCodec(AVStream* stream, std::string& error) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
        return nullptr;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) {
        error = "out of memory";
        return nullptr;
    }
    int r = avcodec_parameters_to_context(ctx, stream->codecpar);
    // One decoding thread per file: players are few and small, and FFmpeg's own frame threads
    // would each hold frames of their own beyond our queue.
    ctx->thread_count = 1;
    if (r >= 0) r = avcodec_open2(ctx, codec, nullptr);
    if (r < 0) {
        error = std::string("cannot open the ") + codec->name + " decoder: " + AvError(r);
        avcodec_free_context(&ctx);
    }
    return ctx;
}

}  // namespace

FfmpegDecoder::FfmpegDecoder(std::string path) : path_(std::move(path)) {
    // The free list must be filled before the thread starts, as Run may look for a slot before
    // this constructor returns.
    for (int i = 0; i < SLOTS; ++i) FreeSlot(i);
    worker_ = std::thread([this] { Run(); });
}

FfmpegDecoder::~FfmpegDecoder() {
    {
        // Set under the lock so that the worker cannot test its wait condition, miss the change
        // and then sleep through the notification.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    // Only after the join, because the worker uses these objects without a lock. This also
    // releases what a failed Open left behind.
    CloseCodecs();
}

// FFmpeg calls this during blocking reads, and 1 makes it give up, so the destructor need not wait
// for a slow file. The flag is read without the mutex.
int FfmpegDecoder::Interrupt(void* self) { return static_cast<FfmpegDecoder*>(self)->stopping_.load() ? 1 : 0; }

// ---- main thread ----

VideoDecoder::Status FfmpegDecoder::Poll(VideoInfo& info, std::string& error) {
    // One lock for all three, so the status, the picture information and the error belong
    // together.
    std::lock_guard lock(mutex_);
    info = info_;
    error = error_;
    return status_;
}

bool FfmpegDecoder::TakeFrame(double time, VideoFrame& frame) {
    {
        std::lock_guard lock(mutex_);
        // With nothing due yet the held picture stays in place, and the caller can go on showing
        // it.
        if (queueCount_ == 0 || slots_[queue_[queueHead_]].time > time) return false;
        int pick = -1;
        // Takes the latest picture that is due. With 0.00, 0.04, 0.08 and 0.12 queued, a call at
        // 0.09 frees the first two, returns 0.08 and leaves 0.12.
        while (queueCount_ > 0 && slots_[queue_[queueHead_]].time <= time) {
            if (pick >= 0) FreeSlot(pick);  // overtaken: never shown
            pick = queue_[queueHead_];
            queueHead_ = (queueHead_ + 1) % SLOTS;
            --queueCount_;
        }
        // The previous picture is released only now, so the pointer given to the caller stays
        // valid until the next successful TakeFrame.
        if (held_ >= 0) FreeSlot(held_);
        held_ = pick;
        frame = {slots_[pick].rgba.data(), info_.width, info_.height, slots_[pick].time};
    }
    // The worker may be asleep for want of a free slot.
    wake_.notify_all();
    return true;
}

int FfmpegDecoder::QueuedFrames() {
    std::lock_guard lock(mutex_);
    return queueCount_;
}

bool FfmpegDecoder::Finished() {
    std::lock_guard lock(mutex_);
    // The end of the file alone is not enough: queued pictures must be taken first. The one being
    // held does not count.
    return eof_ && queueCount_ == 0;
}

void FfmpegDecoder::Rewind() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;  // frames of the old pass still in the worker's hands are dropped
        // The held slot is not touched, so the picture on screen survives the rewind.
        while (queueCount_ > 0) {
            FreeSlot(queue_[queueHead_]);
            queueHead_ = (queueHead_ + 1) % SLOTS;
            --queueCount_;
        }
        soundHead_ = soundCount_ = 0;
        eof_ = false;
        // Only a request: the worker does the seek, since the file and the decoders are its own.
        rewind_ = true;
    }
    wake_.notify_all();
}

void FfmpegDecoder::SetSoundWanted(bool wanted) {
    std::lock_guard lock(mutex_);
    soundWanted_ = wanted;
    // Emptied so that switching sound on again does not play what was left from before.
    if (!wanted) soundHead_ = soundCount_ = 0;
}

size_t FfmpegDecoder::ReadSound(int16_t* out, size_t frames) {
    std::lock_guard lock(mutex_);
    // May return fewer frames than asked, or 0, and leaves the rest of `out` unwritten. A frame is
    // a left and right pair, so frame i sits at 2i and 2i+1.
    const size_t n = std::min(frames, soundCount_);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = (soundHead_ + i) % SOUND_RING_FRAMES;
        out[2 * i] = sound_[2 * at];
        out[2 * i + 1] = sound_[2 * at + 1];
    }
    soundHead_ = (soundHead_ + n) % SOUND_RING_FRAMES;
    soundCount_ -= n;
    return n;
}

size_t FfmpegDecoder::BufferBytes() {
    std::lock_guard lock(mutex_);
    // Capacities are counted in elements: two bytes each for sound, one for pictures.
    size_t bytes = sound_.capacity() * sizeof(int16_t);
    for (const Slot& s : slots_) bytes += s.rgba.capacity();
    return bytes;
}

// ---- worker ----

bool FfmpegDecoder::Open(std::string& error) {
    format_ = avformat_alloc_context();
    if (!format_) {
        error = "out of memory";
        return false;
    }
    // Set before the open, so that a stop request can interrupt the open as well.
    format_->interrupt_callback = {&FfmpegDecoder::Interrupt, this};
    // The files come from downloads. FFmpeg's playlist and list readers (HLS, concat, ...) would
    // open whatever such a file names, other local files or network addresses, so only video
    // containers are read, and only from local files.
    format_->format_whitelist = av_strdup(FFMPEG_CONTAINERS);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int r = avformat_open_input(&format_, path_.c_str(), nullptr, &options);
    // Options the open did not consume are still in the dictionary, so it is freed on success and
    // failure alike.
    av_dict_free(&options);
    if (r < 0) {
        error = AvError(r);  // avformat_open_input freed the context
        return false;
    }
    if ((r = avformat_find_stream_info(format_, nullptr)) < 0) {
        error = AvError(r);
        return false;
    }
    videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ < 0) {
        error = "no video stream in the file";
        return false;
    }
    AVStream* vs = format_->streams[videoStream_];
    const int w = vs->codecpar->width, h = vs->codecpar->height;
    // Checked before the decoder opens and the slots are sized, so a file that claims a huge
    // picture costs no such memory.
    if (w <= 0 || h <= 0 || w > FFMPEG_MAX_SIZE || h > FFMPEG_MAX_SIZE) {
        error = "unsupported picture size " + std::to_string(w) + "x" + std::to_string(h);
        return false;
    }
    if (!(video_ = OpenCodec(vs, error))) return false;
    videoTimeBase_ = av_q2d(vs->time_base);
    // Subtracted from each timestamp so that playback begins at 0, and used as the seek target.
    // With a time base of 1/90000 and a start of 1800, timestamp 5400 becomes 3600/90000 = 0.04 s.
    videoStart_ = vs->start_time != AV_NOPTS_VALUE ? vs->start_time : 0;

    VideoInfo info;
    info.width = w;
    info.height = h;
    // The container's length is in microseconds, 12,500,000 being 12.5 s, while the stream's is in
    // its own time base. If neither is known, the length keeps its default.
    if (format_->duration > 0) info.length = static_cast<double>(format_->duration) / AV_TIME_BASE;
    else if (vs->duration > 0) info.length = vs->duration * videoTimeBase_;
    const AVRational rate = av_guess_frame_rate(format_, vs, nullptr);
    // The rate is inverted into seconds per picture: 30000/1001 gives about 0.0334. An unknown
    // rate counts as 25 a second.
    info.frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 25;

    // Sound is optional: a track we cannot decode leaves the video silent, with one line.
    audioStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    if (audioStream_ >= 0) {
        std::string soundError;
        audio_ = OpenCodec(format_->streams[audioStream_], soundError);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // Converts to interleaved 16-bit stereo at the stream rate, the layout that the ring and
        // ReadSound use.
        if (audio_ &&
            swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, AudioSystem::STREAM_RATE, &audio_->ch_layout,
                                audio_->sample_fmt, audio_->sample_rate, 0, nullptr) >= 0 &&
            swr_init(resampler_) >= 0) {
            info.hasSound = true;
        } else {
            Log::Error("Video: " + path_ +
                       ": sound track left out: " + (soundError.empty() ? "cannot convert it" : soundError));
            // With no stream selected, Run passes over the sound packets.
            audioStream_ = -1;
        }
    }
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_) {
        error = "out of memory";
        return false;
    }
    {
        // The main thread may already be calling Poll or BufferBytes.
        std::lock_guard lock(mutex_);
        // Four bytes a pixel: a 1920x1080 slot takes 8,294,400. The cast comes first so that the
        // product is not computed in int.
        for (Slot& s : slots_) s.rgba.resize(static_cast<size_t>(w) * h * 4);
        if (info.hasSound) sound_.resize(2 * SOUND_RING_FRAMES);
        info_ = info;
    }
    return true;
}

// Works after a partial Open too, since these calls accept null. sws_freeContext does not clear
// the pointer, so that is done by hand.
void FfmpegDecoder::CloseCodecs() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    swr_free(&resampler_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&format_);
}

void FfmpegDecoder::Run() {
    std::string error;
    if (!Open(error)) {
        std::lock_guard lock(mutex_);
        status_ = Status::Failed;
        error_ = error;
        return;
    }
    for (;;) {
        uint64_t generation;
        bool sound;
        {
            std::unique_lock lock(mutex_);
            // At the end of the file the worker sleeps until a rewind or the stop. Otherwise it
            // reads only with a slot free, so decoding keeps pace with TakeFrame.
            wake_.wait(lock, [&] { return stopping_ || rewind_ || (!eof_ && HasFreeSlot()); });
            // A file that gave no picture is not tried again, even after a rewind.
            if (stopping_ || status_ == Status::Failed) return;
            if (rewind_) {
                rewind_ = false;
                // Seek reads the file and may take the mutex itself, so holding it here would
                // block the main thread and could deadlock.
                lock.unlock();
                Seek();
                continue;
            }
            // Taken before the packet is read, so a rewind at any later point marks everything
            // decoded from it as old.
            generation = generation_;
            sound = soundWanted_;
        }
        const int r = av_read_frame(format_, packet_);
        // Both the end and a read error come here, and the pictures still inside the decoder are
        // delivered in either case.
        if (r < 0) {
            Drain(generation);
            EndOfFile(generation, r == AVERROR_EOF ? std::string() : AvError(r));
            continue;
        }
        if (packet_->stream_index == videoStream_) {
            const int s = avcodec_send_packet(video_, packet_);
            if (s < 0) lastDecodeError_ = AvError(s);  // a damaged packet: skip it, keep going
            else ReceiveVideo(generation);
        } else if (packet_->stream_index == audioStream_ && sound) {
            if (avcodec_send_packet(audio_, packet_) >= 0) ReceiveSound(generation);
        }
        // Each packet read holds a reference to its data, which must be dropped before the next
        // read.
        av_packet_unref(packet_);
    }
}

void FfmpegDecoder::Seek() {
    // Backward makes it land on a key frame at or before the start, from which decoding can begin.
    const int r = av_seek_frame(format_, videoStream_, videoStart_, AVSEEK_FLAG_BACKWARD);
    // Drops what is left of the old pass and ends the drained state, in which a decoder refuses
    // new packets.
    avcodec_flush_buffers(video_);
    if (audio_) avcodec_flush_buffers(audio_);
    lastFrameTime_ = -1;
    if (r < 0) {
        Log::Error("Video: " + path_ + ": cannot go back to the start: " + AvError(r));
        std::lock_guard lock(mutex_);
        // Treated as the end, so the worker does not read on from an unknown position.
        eof_ = true;
    }
}

// Flushes the frames the decoders still hold at the end of the file.
void FfmpegDecoder::Drain(uint64_t generation) {
    // A null packet tells the decoder that no more input follows, so it gives out the pictures it
    // held back for reordering.
    if (avcodec_send_packet(video_, nullptr) >= 0) ReceiveVideo(generation);
    if (audio_ && avcodec_send_packet(audio_, nullptr) >= 0) ReceiveSound(generation);
    // The decoders accept packets again after the next seek's flush.
}

void FfmpegDecoder::EndOfFile(uint64_t generation, const std::string& reason) {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;  // rewound meanwhile: the new pass goes on
    eof_ = true;
    // Failure is reported only if no picture ever came, and a decoding error is preferred as the
    // cause over a read error. Once pictures have been delivered, a read error is just logged and
    // playback ends early.
    if (!anyFrame_ && status_ == Status::Opening) {
        status_ = Status::Failed;
        error_ = !lastDecodeError_.empty() ? lastDecodeError_
                 : !reason.empty()         ? reason
                                           : "no picture could be decoded";
    } else if (!reason.empty()) {
        Log::Error("Video: " + path_ + ": reading stopped early: " + reason);
    }
}

// Converts every frame the video decoder has ready into a free slot, waiting for one when the
// queue is full. False when a rewind or the stop came first (the frame is dropped).
bool FfmpegDecoder::ReceiveVideo(uint64_t generation) {
    for (;;) {
        const int r = avcodec_receive_frame(video_, frame_);
        // Either the decoder wants another packet or it is fully drained.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            lastDecodeError_ = AvError(r);
            // Still true: one damaged picture does not stop the pass.
            return true;
        }
        int slot;
        int w, h;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation != generation_ || HasFreeSlot(); });
            if (stopping_ || generation != generation_) {
                av_frame_unref(frame_);
                return false;
            }
            // Off the free list and not yet queued, the slot belongs to this thread alone, so the
            // conversion below can write to it without the lock.
            slot = free_[--freeCount_];
            w = info_.width;
            h = info_.height;
        }
        // A frame of another size (a stream that changes size) is scaled to the first one's.
        scaler_ =
            sws_getCachedContext(scaler_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), w,
                                 h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        const int64_t pts = frame_->best_effort_timestamp;
        // Without a timestamp the picture follows the last one by one frame duration. After a
        // rewind the last time is -1, so at 0.04 a picture this gives -0.96, which the next line
        // raises to 0.
        double t = pts != AV_NOPTS_VALUE ? (pts - videoStart_) * videoTimeBase_ : lastFrameTime_ + info_.frameDuration;
        t = std::max(t, 0.0);
        bool converted = false;
        if (scaler_) {
            uint8_t* dst[4] = {slots_[slot].rgba.data(), nullptr, nullptr, nullptr};
            // Rows are packed without padding, as the slot size assumes.
            int dstStride[4] = {w * 4, 0, 0, 0};
            converted = sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride) > 0;
        }
        av_frame_unref(frame_);
        {
            std::lock_guard lock(mutex_);
            // Checked again because a rewind may have come during the conversion, when the lock
            // was not held.
            if (!converted || generation != generation_) {
                FreeSlot(slot);
                if (!converted) lastDecodeError_ = "cannot convert the picture";
                continue;
            }
            slots_[slot].time = t;
            // The place after the last queued entry, wrapping round. There are no more slots than
            // places, so a queued entry is not overwritten.
            queue_[(queueHead_ + queueCount_) % SLOTS] = slot;
            ++queueCount_;
            lastFrameTime_ = t;
            anyFrame_ = true;
            // The first finished picture, not the opened file, makes the video ready.
            if (status_ == Status::Opening) status_ = Status::Ready;
        }
    }
}

void FfmpegDecoder::ReceiveSound(uint64_t generation) {
    for (;;) {
        const int r = avcodec_receive_frame(audio_, frame_);
        if (r < 0) return;  // EAGAIN, the end, or a damaged frame: sound is best effort
        // An upper bound that includes samples the resampler kept from earlier calls, so the
        // output can exceed this frame's share.
        const int capacity = swr_get_out_samples(resampler_, frame_->nb_samples);
        if (capacity > 0) {
            // The scratch buffer only grows and is reused, and it lets the conversion run outside
            // the lock.
            if (soundScratch_.size() < static_cast<size_t>(capacity) * 2)
                soundScratch_.resize(static_cast<size_t>(capacity) * 2);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(soundScratch_.data())};
            const int got = swr_convert(resampler_, out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                        frame_->nb_samples);
            std::lock_guard lock(mutex_);
            // Dropped if a rewind came or sound was switched off during decoding.
            if (got > 0 && generation == generation_ && soundWanted_) {
                // A full ring drops its oldest sound: the picture never waits for the speaker.
                for (int i = 0; i < got; ++i) {
                    // Moving the head forward gives up the oldest pair, and the new one takes its
                    // place.
                    if (soundCount_ == SOUND_RING_FRAMES) {
                        soundHead_ = (soundHead_ + 1) % SOUND_RING_FRAMES;
                        --soundCount_;
                    }
                    const size_t at = (soundHead_ + soundCount_) % SOUND_RING_FRAMES;
                    sound_[2 * at] = soundScratch_[2 * i];
                    sound_[2 * at + 1] = soundScratch_[2 * i + 1];
                    ++soundCount_;
                }
            }
        }
        // Frees the decoded samples before the next receive reuses the frame.
        av_frame_unref(frame_);
    }
}

}  // namespace kovra
