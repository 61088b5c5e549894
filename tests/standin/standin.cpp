// SPDX-License-Identifier: MIT
// Stands in for the outside viewer in the launch tests. It appends what it was started
// with to the file named by OXBROOK_STANDIN_RECORD, as NUL-separated fields (no path or
// argument can hold a NUL):
//   "R" pid working-directory argc argv[0] ... argv[argc-1]
// When OXBROOK_STANDIN_WAIT_FOR names a file, it then stays until that file exists and
// appends "L" pid on its way out, so a test can tell that it was still running.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void appendField(std::string &record, const std::string &field)
{
    record += field;
    record += '\0';
}

// One write with O_APPEND, so records of processes started together do not interleave.
bool appendRecord(const char *path, const std::string &record)
{
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, record.data(), record.size()) == ssize_t(record.size());
    return close(fd) == 0 && written;
}

std::string workingDirectory()
{
    std::string buffer(4096, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (buffer.size() > (1u << 20))
            return "?";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

} // namespace

int main(int argc, char **argv)
{
    const char *recordPath = std::getenv("OXBROOK_STANDIN_RECORD");
    if (!recordPath || !*recordPath)
        return 2;
    const std::string pid = std::to_string(getpid());

    std::string record;
    appendField(record, "R");
    appendField(record, pid);
    appendField(record, workingDirectory());
    appendField(record, std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        appendField(record, argv[i]);
    if (!appendRecord(recordPath, record))
        return 3;

    const char *waitFor = std::getenv("OXBROOK_STANDIN_WAIT_FOR");
    if (waitFor && *waitFor) {
        // A minute at most, so a failed test leaves nothing behind for long.
        for (int tries = 0; tries < 6000 && access(waitFor, F_OK) != 0; ++tries)
            usleep(10 * 1000);
        std::string leaving;
        appendField(leaving, "L");
        appendField(leaving, pid);
        appendRecord(recordPath, leaving);
    }
    return 0;
}
