/*
 * Unpacks a zip archive into an existing folder through libarchive, reading entries with one
 * handle and writing them to disk with another. Each header is checked against the entry and byte
 * bounds, and its name and link targets against the folder, before its path is rewritten under the
 * folder and its data copied block by block. The first refusal or failure goes into entryError and
 * ends the loop. After the writer closes, every symbolic link in the folder is checked again, and
 * any entryError empties the folder.
 */
#include "MorvaneFanControl/core/update/ZipExtraction.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <system_error>

namespace morvane::ZipExtraction {

namespace fs = std::filesystem;

namespace {

// Modes and modification times are kept, and libarchive refuses paths that run through a symbolic
// link or hold "..", a second guard behind the checks in extract. Existing files are unlinked
// before they are written.
constexpr int extractFlags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                             ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_UNLINK;

struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

std::string errorOf(archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "archive error";
}

// A name inside the archive that stays inside the folder: relative, not empty,
// no ".." component.
bool safeName(const char* name) {
    // A null or empty name is refused. For example, "/etc/x" is absolute, "a/../../x" holds a ".."
    // component, and "a/b" passes.
    if (!name || !*name) return false;
    const fs::path path(name);
    if (path.is_absolute()) return false;
    for (const auto& part : path) {
        if (part == "..") return false;
    }
    return true;
}

// Whether path, with its links resolved as far as they exist, lies in folder.
bool inside(const fs::path& folder, const fs::path& path) {
    std::error_code error;
    // weakly_canonical resolves links in the part of path that exists and normalises the rest, so
    // folder/a/../../x ends up relative to folder as "../x" and is refused. An empty relative path
    // (no common root) or a resolving error counts as outside, while folder itself gives "." and
    // passes.
    const auto resolved = fs::weakly_canonical(path, error);
    if (error) return false;
    const auto relative = resolved.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Every symbolic link below folder leads inside it.
bool linksStayInside(const fs::path& folder) {
    std::error_code error;
    // Directory links are not followed, so each link is judged once by where it resolves. Any
    // iteration or status error ends the walk with false.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_symlink(error) && !inside(folder, it->path())) return false;
    }
    return !error;
}

void emptyFolder(const fs::path& folder) {
    std::error_code error;
    // Removes each top-level entry with everything below it. Errors are ignored, so whatever
    // cannot be removed stays.
    for (const auto& entry : fs::directory_iterator(folder, error)) fs::remove_all(entry.path(), error);
}

}  // namespace

Result extract(const fs::path& archivePath, const fs::path& target, const Bounds& bounds) {
    std::error_code error;
    // canonical fails when target does not exist, which is reported as openError before any
    // archive is opened.
    const auto folder = fs::canonical(target, error);
    if (error) return {error.message(), std::nullopt};

    std::unique_ptr<archive, ReadCloser> reader(archive_read_new());
    std::unique_ptr<archive, WriteCloser> writer(archive_write_disk_new());
    if (!reader || !writer) return {"out of memory", std::nullopt};
    archive_read_support_format_zip(reader.get());
    archive_write_disk_set_options(writer.get(), extractFlags);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        // Content that is no zip archive is refused like a bad entry.
        return {std::nullopt, errorOf(reader.get())};
    }

    Result result;
    archive_entry* entry = nullptr;
    std::int64_t entries = 0;
    std::int64_t unpacked = 0;
    const auto pastBytes = "the archive unpacks to more than " + std::to_string(bounds.bytes) + " bytes";
    while (!result.entryError) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        // ARCHIVE_WARN and better statuses go on; only failed or fatal header reads stop, with
        // libarchive's message.
        if (status < ARCHIVE_WARN) {
            result.entryError = errorOf(reader.get());
            break;
        }
        if (++entries > bounds.entries) {
            result.entryError = "the archive holds more than " + std::to_string(bounds.entries) + " entries";
            break;
        }
        // A size the archive names is believed only as a reason to stop early;
        // what is written is counted all the same.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > bounds.bytes - unpacked) {
            result.entryError = pastBytes;
            break;
        }
        const char* name = archive_entry_pathname(entry);
        const char* hardlink = archive_entry_hardlink(entry);
        if (!safeName(name) || (hardlink && !safeName(hardlink))) {
            result.entryError = std::string("refused entry ") + (name ? name : "");
            break;
        }
        // A copy: setting the entry's path below frees what name points to.
        const std::string entryName = name;
        // The rewritten path is absolute under the canonical folder, so the disk writer puts the
        // entry there whatever the working directory.
        const auto destination = folder / entryName;
        archive_entry_set_pathname(entry, destination.c_str());
        if (hardlink) {
            const auto linked = folder / hardlink;
            if (!inside(folder, linked)) {
                result.entryError = "refused link " + entryName;
                break;
            }
            archive_entry_set_hardlink(entry, linked.c_str());
        }
        if (archive_entry_filetype(entry) == AE_IFLNK) {
            const char* to = archive_entry_symlink(entry);
            // A relative target is resolved from the link's own folder: "a/l" pointing to
            // "../../x" gives folder/a/../../x, which lies outside and is refused. Absolute and
            // missing targets are refused outright.
            if (!to || fs::path(to).is_absolute() || !inside(folder, destination.parent_path() / to)) {
                result.entryError = "refused link " + entryName;
                break;
            }
        }
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) {
            result.entryError = errorOf(writer.get());
            break;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read = ARCHIVE_OK;
        while (!result.entryError &&
               (read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            // A block that would take the total past bounds.bytes is not written but is still
            // counted, and the entryError it sets ends both loops.
            if (static_cast<std::int64_t>(size) > bounds.bytes - unpacked) {
                result.entryError = pastBytes;
            } else if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN) {
                result.entryError = errorOf(writer.get());
            }
            unpacked += static_cast<std::int64_t>(size);
        }
        // Any status other than ARCHIVE_OK ends the data loop; only ARCHIVE_EOF means the entry's
        // data was read whole.
        if (!result.entryError && read != ARCHIVE_EOF) result.entryError = errorOf(reader.get());
        if (!result.entryError && archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) {
            result.entryError = errorOf(writer.get());
        }
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN && !result.entryError)
        result.entryError = errorOf(writer.get());
    // Links made early may have been turned outward by later entries.
    if (!result.entryError && !linksStayInside(folder)) result.entryError = "a link leads outside the folder";
    // Any refusal or failure leaves the folder emptied; a result with no errors is returned as it
    // is.
    if (result.entryError) emptyFolder(folder);
    return result;
}

}  // namespace morvane::ZipExtraction
