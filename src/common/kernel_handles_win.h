// Owners of Win32 kernel handles. A file or a directory search that failed
// to open is INVALID_HANDLE_VALUE; events, processes and threads are
// nullptr when there is none.
#pragma once

#include <windows.h>

#include "common/unique_resource.h"

namespace qx {

struct KernelHandleDeleter {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FileHandleDeleter {
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    void operator()(HANDLE h) const { CloseHandle(h); }
};
struct FindHandleDeleter {
    static HANDLE none() { return INVALID_HANDLE_VALUE; }
    void operator()(HANDLE h) const { FindClose(h); }
};
struct RegistryKeyDeleter {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

// An event, process, thread or pipe end.
using unique_kernel_handle = UniqueResource<HANDLE, KernelHandleDeleter>;
// CreateFile's result.
using unique_file = UniqueResource<HANDLE, FileHandleDeleter>;
// FindFirstFile's result.
using unique_find = UniqueResource<HANDLE, FindHandleDeleter>;
using unique_registry_key = UniqueResource<HKEY, RegistryKeyDeleter>;

}  // namespace qx
