// The main of the programs that hold a layer's Qt Test classes: the first
// argument names the class, the rest go to Qt Test as they would to a
// program of the class's own.

#include "QtTestMain.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vexmoor::test {
namespace {

std::map<std::string, TestRunner>& registry()
{
    static std::map<std::string, TestRunner> tests;
    return tests;
}

}  // namespace

bool registerTest(const char* name, TestRunner run)
{
    if (!registry().emplace(name, run).second) {
        std::fprintf(stderr, "test %s registered twice\n", name);
        std::abort();
    }
    return true;
}

}  // namespace vexmoor::test

int main(int argc, char** argv)
{
    const auto& tests = vexmoor::test::registry();
    const auto test = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (test == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\ntests:", argv[0]);
        for (const auto& [name, run] : tests)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The class sees the program's name and the arguments after its own.
    std::vector<char*> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    return test->second(argc - 1, args.data());
}
