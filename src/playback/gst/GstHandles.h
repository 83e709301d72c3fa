#pragma once

// Owning handles for the GStreamer and GLib references the playback code holds. Only files of
// src/playback/gst include this header.

#include <gst/gst.h>

#include <memory>
#include <utility>

namespace tunegrid {

// One strong reference to a GstObject (element, bus, pad...).
template <typename T> class GstRef {
public:
    GstRef() = default;
    // Takes over a reference the caller owns (a "transfer full" return value).
    static GstRef adopt(T* p) {
        GstRef r;
        r.p_ = p;
        return r;
    }
    // Takes a new element's floating reference, or adds one to an owned object.
    static GstRef sink(T* p) {
        GstRef r;
        r.p_ = p ? static_cast<T*>(gst_object_ref_sink(p)) : nullptr;
        return r;
    }
    GstRef(const GstRef& o) : p_(o.p_ ? static_cast<T*>(gst_object_ref(o.p_)) : nullptr) {}
    GstRef(GstRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    GstRef& operator=(GstRef o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~GstRef() {
        if (p_)
            gst_object_unref(p_);
    }

    T* get() const { return p_; }
    // Lets go of the reference without releasing it: for an object that may still be in use
    // where it can never be released safely.
    void leak() { p_ = nullptr; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Releases what it holds with `release`, a GLib or GStreamer free or unref function.
template <auto release> struct Releaser {
    template <typename T> void operator()(T* p) const { release(p); }
};
// One owned reference (or allocation) of a GLib or GStreamer type that is no GstObject.
template <typename T, auto release> using GOwned = std::unique_ptr<T, Releaser<release>>;

using GstMessagePtr = GOwned<GstMessage, gst_message_unref>;
using GErrorPtr = GOwned<GError, g_error_free>;
using GObjectPtr = GOwned<GObject, g_object_unref>;

} // namespace tunegrid
