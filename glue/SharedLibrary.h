#pragma once

#include <string>

namespace vexmoor::glue {

// A C library opened at run time rather than linked, so that a machine
// without it runs the program as before, only without what it brings. It
// stays open for the program's life: the library's callbacks run through
// it as long as any connection of it lives.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The function of that name, or nullptr with the reason in why().
    void* symbol(const char* name);

    // Looks up `name` into `function`, a pointer of the function's own type.
    template <typename Function>
    bool find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(symbol(name));
        return function != nullptr;
    }

    bool opened() const { return handle_ != nullptr; }
    // Why the library or the last function looked up could not be had.
    const std::string& why() const { return why_; }

private:
    std::string soname_;
    void* handle_ = nullptr;
    std::string why_;
};

// A table of a library's functions (a struct of pointers), filled once for
// the process. `fill(library, table)` looks each one up and says whether
// all were found.
template <typename Table>
class FunctionTable {
public:
    template <typename Fill>
    FunctionTable(const char* soname, Fill fill) : library_(soname)
    {
        ok_ = library_.opened() && fill(library_, table_);
    }

    // The table, or nullptr with the reason in `why`.
    const Table* get(std::string& why) const
    {
        why = library_.why();
        return ok_ ? &table_ : nullptr;
    }

private:
    SharedLibrary library_;
    Table table_{};
    bool ok_ = false;
};

}  // namespace vexmoor::glue
