#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char **argv)
{
    // A server that refuses an oversized body may close the connection while the client still
    // writes; that must show as a failed request, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
