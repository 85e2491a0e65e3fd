/*
 * Loads FFmpeg's shared libraries by their versioned file names and binds each entry point the
 * movie decoder uses into the fields of a MovieLibraries. load() fills a local instance through
 * resolve() and, only when every library opened and every symbol was found, copies it into the
 * process-wide `s_libraries`. The mutex and `s_loaded` flag let concurrent first calls resolve
 * once and later calls return without locking; get() hands out that shared instance.
 */
#include "audio/movie/MovieLibraries.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <type_traits>

namespace kiln {

namespace {

std::mutex s_loadMutex;
std::atomic<bool> s_loaded{false};
MovieLibraries s_libraries;

// The file names of the libraries whose headers this was built against: the
// major version is the ABI.
std::string soname(const char* name, int major) {
    // For instance, "avcodec" with major 60 gives "libavcodec.so.60".
    return std::string("lib") + name + ".so." + std::to_string(major);
}

} // namespace

bool MovieLibraries::load(std::string* error) {
    // This acquire pairs with the release store below, so a thread that sees true also sees the
    // copied entry points.
    if (s_loaded.load(std::memory_order_acquire)) {
        return true;
    }
    std::lock_guard<std::mutex> lock(s_loadMutex);
    // Relaxed is enough here: the mutex already orders this read after any earlier successful
    // store.
    if (s_loaded.load(std::memory_order_relaxed)) {
        return true;
    }
    // Resolving into a local leaves `s_libraries` and the flag untouched on failure, so a later
    // call tries again.
    MovieLibraries libraries;
    if (!libraries.resolve(error)) {
        return false;
    }
    s_libraries = libraries;
    s_loaded.store(true, std::memory_order_release);
    return true;
}

const MovieLibraries& MovieLibraries::get() { return s_libraries; }

bool MovieLibraries::isLoaded() { return s_loaded.load(std::memory_order_acquire); }

bool MovieLibraries::resolve(std::string* error) {
    struct Library {
        const char* name;
        int major;
        void* handle;
    } libraries[] = {
        {"avutil", LIBAVUTIL_VERSION_MAJOR, nullptr},
        {"swresample", LIBSWRESAMPLE_VERSION_MAJOR, nullptr},
        {"swscale", LIBSWSCALE_VERSION_MAJOR, nullptr},
        {"avcodec", LIBAVCODEC_VERSION_MAJOR, nullptr},
        {"avformat", LIBAVFORMAT_VERSION_MAJOR, nullptr},
    };
    // Loaded for good: FFmpeg keeps global state (codec and protocol
    // tables) that must outlive every decoder, so the handles are never
    // closed.
    for (Library& library : libraries) {
        const std::string file = soname(library.name, library.major);
        // RTLD_NOW makes unresolved dependencies fail here rather than at a first call; with
        // RTLD_LOCAL the symbols are not global, so each one is looked up on its own library's
        // handle.
        library.handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library.handle) {
            const char* reason = dlerror();
            *error = "cannot load " + file + ": " + (reason ? reason : "unknown error");
            return false;
        }
    }
    // These indices follow the order of the table above; reordering it means changing them too.
    void* const avutil = libraries[0].handle;
    void* const swresample = libraries[1].handle;
    void* const swscale = libraries[2].handle;
    void* const avcodec = libraries[3].handle;
    void* const avformat = libraries[4].handle;
    bool complete = true;
    // A missing symbol does not stop the binding: only the first missing name goes into `error`,
    // the rest are still bound, and the result is false.
    auto bind = [&complete, error](auto& entry, void* handle, const char* name) {
        void* symbol = dlsym(handle, name);
        if (!symbol) {
            if (complete) {
                *error = std::string("FFmpeg has no ") + name;
            }
            complete = false;
            return;
        }
        // Casts to the field's own function-pointer type, taken from the reference it was given.
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    };
// Inside this member function the bare name is the field, while `#name` gives the symbol to look
// up.
#define KILN_BIND(handle, name) bind(name, handle, #name)
    KILN_BIND(avutil, av_strerror);
    KILN_BIND(avutil, av_dict_set);
    KILN_BIND(avutil, av_dict_free);
    KILN_BIND(avutil, av_frame_alloc);
    KILN_BIND(avutil, av_frame_clone);
    KILN_BIND(avutil, av_frame_free);
    KILN_BIND(avutil, av_frame_unref);
    KILN_BIND(avutil, av_channel_layout_default);
    KILN_BIND(avutil, av_channel_layout_uninit);
    KILN_BIND(avutil, av_channel_layout_copy);
    KILN_BIND(avutil, av_channel_layout_compare);
    KILN_BIND(avcodec, avcodec_find_decoder);
    KILN_BIND(avcodec, avcodec_get_name);
    KILN_BIND(avcodec, avcodec_alloc_context3);
    KILN_BIND(avcodec, avcodec_parameters_to_context);
    KILN_BIND(avcodec, avcodec_open2);
    KILN_BIND(avcodec, avcodec_free_context);
    KILN_BIND(avcodec, avcodec_flush_buffers);
    KILN_BIND(avcodec, avcodec_send_packet);
    KILN_BIND(avcodec, avcodec_receive_frame);
    KILN_BIND(avcodec, av_packet_alloc);
    KILN_BIND(avcodec, av_packet_free);
    KILN_BIND(avcodec, av_packet_unref);
    KILN_BIND(avformat, avformat_alloc_context);
    KILN_BIND(avformat, avformat_open_input);
    KILN_BIND(avformat, avformat_find_stream_info);
    KILN_BIND(avformat, avformat_close_input);
    KILN_BIND(avformat, av_find_best_stream);
    KILN_BIND(avformat, av_read_frame);
    KILN_BIND(avformat, av_seek_frame);
    KILN_BIND(swscale, sws_getCachedContext);
    KILN_BIND(swscale, sws_scale);
    KILN_BIND(swscale, sws_freeContext);
    KILN_BIND(swresample, swr_alloc_set_opts2);
    KILN_BIND(swresample, swr_init);
    KILN_BIND(swresample, swr_convert);
    KILN_BIND(swresample, swr_get_out_samples);
    KILN_BIND(swresample, swr_free);
#undef KILN_BIND
    return complete;
}

} // namespace kiln
