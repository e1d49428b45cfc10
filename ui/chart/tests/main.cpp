#include <gtest/gtest.h>
#include <QApplication>
#include <cstddef>
#include <cstdlib>

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// ASL_TEST_CPUS=n keeps the tests to the first n of the cores they may run
// on, as on a machine of n cores: the chart counts its threads from them.
void KeepToFirstCores(const char* count) {
#ifdef __linux__
    if (count == nullptr) return;
    const int wanted = std::atoi(count);
    cpu_set_t allowed;
    if (wanted < 1 || sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    cpu_set_t kept;
    CPU_ZERO(&kept);
    int taken = 0;
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && taken < wanted; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &kept);
            ++taken;
        }
    sched_setaffinity(0, sizeof kept, &kept);
#else
    (void)count;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    KeepToFirstCores(std::getenv("ASL_TEST_CPUS"));
    // Headless unless told otherwise, also when ctest lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
