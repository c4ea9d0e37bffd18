// One move-only owner for every kind of handle the library takes from a
// platform or a client library: a window, a file, an ODBC statement, an iconv
// descriptor. Each kind brings its own deleter; the owner frees the handle
// with it when it goes, when it is reset, and never when it is released.
//
// A deleter is a callable taking the handle. It may also declare
//   static Handle none();    the "no handle" value, when it is not Handle{}
//                            (INVALID_HANDLE_VALUE, (iconv_t)-1 ...);
//   void owned() const;      called whenever the owner takes a handle;
//   void disowned() const;   called whenever it lets one go, freed or
//                            released (the toolkit counts live handles so).
// A deleter may carry state (the window of a window DC), given with the
// handle and moved with it.
#pragma once

#include <utility>

namespace qx {

template <class Handle, class Deleter>
class UniqueResource {
public:
    using handle_type = Handle;
    using deleter_type = Deleter;

    // The value that means "no handle" for this kind.
    static Handle none() {
        if constexpr (requires { {Deleter::none()}; })
            return Deleter::none();
        else
            return Handle{};
    }

    UniqueResource() = default;
    explicit UniqueResource(Handle h, Deleter d = Deleter{}) : h_(h), d_(std::move(d)) { noteOwned(); }
    UniqueResource(UniqueResource&& o) noexcept : h_(std::exchange(o.h_, none())), d_(std::move(o.d_)) {}
    UniqueResource& operator=(UniqueResource&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, none());
            d_ = std::move(o.d_);
        }
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != none(); }
    const Deleter& get_deleter() const { return d_; }
    Deleter& get_deleter() { return d_; }

    // Frees the handle held so far and takes h.
    void reset(Handle h = none(), Deleter d = Deleter{}) noexcept {
        if (*this) {
            d_(h_);
            noteDisowned();
        }
        h_ = h;
        d_ = std::move(d);
        noteOwned();
    }
    // Gives up ownership without freeing (for a handle someone else now
    // owns, such as a region passed to SetWindowRgn, or one the caller
    // closes itself to see whether closing fails).
    [[nodiscard]] Handle release() noexcept {
        if (*this) noteDisowned();
        return std::exchange(h_, none());
    }

private:
    void noteOwned() const {
        if constexpr (requires(const Deleter& d) { d.owned(); })
            if (*this) d_.owned();
    }
    void noteDisowned() const {
        if constexpr (requires(const Deleter& d) { d.disowned(); }) d_.disowned();
    }

    Handle h_ = none();
    Deleter d_{};
};

}  // namespace qx
