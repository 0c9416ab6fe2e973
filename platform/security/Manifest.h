#pragma once
// The signed content of a signature: the identifier and every signed file.
//
// Encoded as compact JSON with sorted keys:
//   {"files":[{"mode":493,"path":"Contents/MacOS/X","sha256":"<64 hex>","size":123}, ...],
//    "folders":[{"mode":493,"path":"Contents"}, ...],
//    "format":1,"identifier":"dev.example","main":"Contents/MacOS/X"}
// "main" is present for bundles only. A single executable has one file entry
// with the empty path and no folders. Paths are relative, "/"-separated and
// sorted; modes are the permission bits (st_mode & 07777).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace security {

// The mode bits a manifest keeps of a file or folder: permissions, set-id and sticky bits.
constexpr std::uint32_t permissionBits(mode_t mode) { return static_cast<std::uint32_t>(mode & 07777); }

struct ManifestFile {
    std::string path;
    std::uint32_t mode = 0;
    std::uint64_t size = 0;
    std::string sha256;
    bool operator==(const ManifestFile&) const = default;
};

struct ManifestFolder {
    std::string path;
    std::uint32_t mode = 0;
    bool operator==(const ManifestFolder&) const = default;
};

struct Manifest {
    std::string identifier;
    std::optional<std::string> main;
    std::vector<ManifestFile> files;
    std::vector<ManifestFolder> folders;
    bool operator==(const Manifest&) const = default;

    std::string encode() const;
    // Strict: every key present with its type, format 1, sorted unique paths.
    static std::optional<Manifest> decode(std::string_view bytes);
};

}  // namespace security
