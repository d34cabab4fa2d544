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

// A table of a library's functions, filled once for the process: nullptr,
// with the reason in `why`, when the library or one of the functions
// cannot be had. See VEXMOOR_GLUE_FUNCTION_TABLE.
template <typename Table>
const Table* functionsOf(std::string& why)
{
    struct Loaded {
        SharedLibrary library{Table::soname};
        Table table{};
        bool ok = library.opened() && table.findAll(library);
    };
    static const Loaded loaded;
    why = loaded.library.why();
    return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace vexmoor::glue

// The body of a struct `Table` of pointers to the functions of the library
// `library_soname`, one for each name of the X-macro list FUNCTIONS (each pointer
// has its function's own name and type), and its `static const Table*
// get(std::string& why)`, which gives the table of this process.
#define VEXMOOR_GLUE_FUNCTION_TABLE(Table, library_soname, FUNCTIONS)                            \
    FUNCTIONS(VEXMOOR_GLUE_POINTER)                                                              \
    static constexpr const char* soname = library_soname;                                        \
    bool findAll(::vexmoor::glue::SharedLibrary& library)                                        \
    {                                                                                            \
        return FUNCTIONS(VEXMOOR_GLUE_FIND) true;                                                \
    }                                                                                            \
    static const Table* get(std::string& why) { return ::vexmoor::glue::functionsOf<Table>(why); }
#define VEXMOOR_GLUE_POINTER(name) decltype(&::name) name = nullptr;
#define VEXMOOR_GLUE_FIND(name) library.find(name, #name) &&
