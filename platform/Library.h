// A shared library loaded at run time and its entry points.
#pragma once

#include <string>

namespace svx {

class CLibrary {
public:
    CLibrary() = default;
    ~CLibrary() { Unload(); }
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // A plain file name is searched by the dynamic loader, a name with "/" is a path.
    bool Load(const std::string& file);
    void Unload();
    bool IsLoaded() const { return m_hLib != nullptr; }
    // The entry point `name`, or null (Error says why).
    void* Symbol(const char* name);
    template <class Fn> bool Resolve(const char* name, Fn& fn) {
        fn = reinterpret_cast<Fn>(Symbol(name));
        return fn != nullptr;
    }
    // The loader's text for the last failure.
    const std::string& Error() const { return m_strError; }

private:
    void* m_hLib = nullptr;
    std::string m_strError;
};

} // namespace svx
