// COM for the calling thread, Windows only.
#include <windows.h>
#include <objbase.h>

namespace qx {

// S_OK (a new apartment) and S_FALSE (the thread was in one already) each
// count one initialisation, to be undone. RPC_E_CHANGED_MODE (the thread is
// in the multithreaded apartment) and other failures count none: COM is
// usable or not, but the apartment is the host's, not ours to leave.
bool platformComInitialize() { return SUCCEEDED(CoInitialize(nullptr)); }

void platformComUninitialize() { CoUninitialize(); }

}  // namespace qx
