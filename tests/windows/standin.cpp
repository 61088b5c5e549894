// SPDX-License-Identifier: MIT
// Stands in for the outside viewer in the Windows launch tests. It appends how it was
// started to the file named by OXBROOK_STANDIN_RECORD, as UTF-8 fields each ended by a NUL
// (no command line, argument or folder can hold one):
//   "R" process-id working-folder command-line argc argv[0] ... argv[argc-1]
// argv is what the C runtime parsed from the command line, as any wmain program gets it.
#include <windows.h>

#include <string>

namespace {

std::string utf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.pop_back(); // the terminating NUL
    return bytes;
}

void appendField(std::string &record, const std::string &field)
{
    record += field;
    record += '\0';
}

std::wstring workingFolder()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

// One appending write, so that records of programs started together do not interleave.
bool appendRecord(const wchar_t *path, const std::string &record)
{
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, record.data(), DWORD(record.size()), &written, nullptr)
        && written == record.size();
    return CloseHandle(file) && ok;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    wchar_t recordPath[MAX_PATH * 4];
    const DWORD length
        = GetEnvironmentVariableW(L"OXBROOK_STANDIN_RECORD", recordPath, MAX_PATH * 4);
    if (length == 0 || length >= MAX_PATH * 4)
        return 2;

    std::string record;
    appendField(record, "R");
    appendField(record, std::to_string(GetCurrentProcessId()));
    appendField(record, utf8(workingFolder().c_str()));
    appendField(record, utf8(GetCommandLineW()));
    appendField(record, std::to_string(argc));
    for (int i = 0; i < argc; ++i)
        appendField(record, utf8(argv[i]));
    return appendRecord(recordPath, record) ? 0 : 3;
}
