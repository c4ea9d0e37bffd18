// The COM apartment of a host thread: made by the host before it calls the
// library, and probed afterwards without being changed.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <functional>
#include <thread>

namespace qx::test {

enum class Apartment { None, SingleThreaded, MultiThreaded };

inline constexpr Apartment kApartments[] = {Apartment::None, Apartment::SingleThreaded, Apartment::MultiThreaded};

inline const char* nameOf(Apartment a) {
    return a == Apartment::None ? "none" : a == Apartment::SingleThreaded ? "single-threaded" : "multithreaded";
}

// The apartment this thread is in, probed and left as it was.
inline Apartment apartmentOfThisThread() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (hr == RPC_E_CHANGED_MODE) return Apartment::SingleThreaded;
    if (SUCCEEDED(hr)) CoUninitialize();
    return hr == S_FALSE ? Apartment::MultiThreaded : Apartment::None;
}

// Runs `f` on a fresh thread that the host put into `apartment` first, and
// tells which apartment the thread is in afterwards, before the host's own
// initialisation is undone.
inline Apartment hostThread(Apartment apartment, const std::function<void()>& f) {
    Apartment after = Apartment::None;
    std::thread([&] {
        HRESULT joined = S_OK;
        if (apartment == Apartment::SingleThreaded) joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        if (apartment == Apartment::MultiThreaded) joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        f();
        // Still the host's: its apartment as it made it.
        after = apartmentOfThisThread();
        if (apartment != Apartment::None && SUCCEEDED(joined)) CoUninitialize();
    }).join();
    return after;
}

}  // namespace qx::test
