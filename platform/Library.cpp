/*
 * Wraps dlopen, dlsym and dlclose, keeping the loader's last error text.
 */
#include "platform/Library.h"

#include <dlfcn.h>

namespace svx {

bool CLibrary::Load(const std::string& file) {
    Unload();
    // RTLD_NOW resolves every symbol at load, so a missing one fails here instead of at its first
    // call.
    m_hLib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_hLib) {
        const char* err = dlerror();
        m_strError = err ? err : file;
        return false;
    }
    m_strError.clear();
    return true;
}

void CLibrary::Unload() {
    if (m_hLib) dlclose(m_hLib);
    m_hLib = nullptr;
}

void* CLibrary::Symbol(const char* name) {
    if (!m_hLib) return nullptr;
    // Clears any earlier error so a failing dlsym is told apart.
    dlerror();
    void* sym = dlsym(m_hLib, name);
    if (!sym) {
        const char* err = dlerror();
        m_strError = err ? err : name;
    }
    return sym;
}

} // namespace svx
