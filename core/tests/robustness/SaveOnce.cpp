// Saves once, for the test that kills a save at each of its system calls:
//   asl_save_once TARGET SIZE [named]
// writes SIZE bytes of 'n' over TARGET; "named" makes the writer use a named
// temp. Exits with the save's outcome: 0 when saved.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>

#include "core/SafeFileWriter.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string bytes(std::stoul(argv[2]), 'n');
    const core::SafeFileWriter writer(core::SaveProbe{{}, argc > 3 && std::string(argv[3]) == "named"});
#ifndef _WIN32
    ::getppid();  // marks where the save starts in a trace
#endif
    const auto outcome = writer.Write(argv[1], [&](std::ostream& out) { out << bytes; });
    return static_cast<int>(outcome);
}
