#pragma once

// What the Windows implementation of the file layer shares: UTF-8 paths as
// the system's wide strings, handles kept in a FileDescriptor, the full path
// of a location asked of its folder's handle, and the kinds of file as the
// POSIX side names them. Windows only.

#include <windows.h>

#include <cstdint>
#include <string>

#include "fileio/FileIdentity.h"

namespace ostravel::winfile {

// The kinds of file, as the S_IFMT bits of POSIX that FileIdentity::type holds.
inline constexpr std::uint32_t kRegular = 0100000;
inline constexpr std::uint32_t kFolder = 0040000;
inline constexpr std::uint32_t kDevice = 0020000;
inline constexpr std::uint32_t kLink = 0120000;

inline HANDLE AsHandle(int fd) { return LongToHandle(fd); }
inline int AsDescriptor(HANDLE handle) { return HandleToLong(handle); }

// UTF-8 to UTF-16 and back; a malformed byte becomes U+FFFD.
std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& wide);

// The system's text for an error code, in UTF-8, without the final newline.
std::string ErrorText(DWORD error);

// A full path as the system takes it at any length ("\\?\C:\..." or
// "\\?\UNC\server\...").
std::wstring LongPath(const std::wstring& full);

// The full path of an open folder, and of the entry called name in it (the
// folder itself for ".").
std::wstring FolderPath(HANDLE folder);
std::wstring EntryPath(HANDLE folder, const std::string& name);
inline std::wstring PathOf(const FileLocation& where) { return EntryPath(AsHandle(where.folder.get()), where.name); }

// The kind of file that attributes describe.
std::uint32_t KindOf(DWORD attributes);

// A file time as seconds since the Unix epoch.
std::int64_t UnixSeconds(const FILETIME& time);

// Opens a file or folder without reading or writing it, with every sharing
// mode, for its attributes and identity; a link itself with keepLink.
HANDLE OpenForLookup(const std::wstring& path, bool keepLink);

// What an open file says of itself alone: its attributes; its index on its
// volume and its names (hard links). Unlike GetFileInformationByHandle
// neither asks for the volume's serial number, which costs a great deal
// more where the volume must be looked up (under Wine, a round trip to
// its mount manager). false, with GetLastError set, when it cannot be asked.
bool AttributesOf(HANDLE file, DWORD& attributes);
// Whether an error says that a name names nothing (or no folder on its way).
bool IsMissingError(DWORD error);
bool IndexOf(HANDLE file, std::uint64_t& index, std::uint32_t& links);

}  // namespace ostravel::winfile
