/*
 * Test helper that writes zip archives through libarchive, entry by entry, with the mode and type
 * each test chooses. file, zeros, folder and symlink each build one entry header, write it (and
 * any data) and free the entry; tree walks a real folder and turns it into such entries. Entries
 * are written in call order, so a test can place a link before a file that goes through it. The
 * archive is finished when close runs, either explicitly or from the destructor, and must be
 * closed before another reader opens the file.
 */
#pragma once
// Zip archives for tests, written with libarchive: whole folders with their
// modes, and hand-made entries that a careful unpacker must refuse (or stop at).

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace morvane::updatetest {

class ZipWriter {
public:
    // The writer owns the libarchive handle from here until close; copying is deleted so only one
    // object can free it.
    explicit ZipWriter(const std::filesystem::path& file) : archive_(archive_write_new()) {
        archive_write_set_format_zip(archive_);
        archive_write_open_filename(archive_, file.c_str());
    }
    ~ZipWriter() { close(); }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // The size set in the header must equal the bytes written after it, so it is taken from
    // content.
    void file(const std::string& name, const std::string& content, int mode = 0644) {
        auto* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, mode);
        archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
        archive_write_header(archive_, entry);
        archive_write_data(archive_, content.data(), content.size());
        archive_entry_free(entry);
    }

    // A file of size zero bytes, written a piece at a time.
    void zeros(const std::string& name, std::int64_t size) {
        auto* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, size);
        archive_write_header(archive_, entry);
        const std::string piece(1 << 20, '\0');
        for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(piece.size())) {
            archive_write_data(archive_, piece.data(), static_cast<size_t>(std::min<std::int64_t>(left, piece.size())));
        }
        archive_entry_free(entry);
    }

    void folder(const std::string& name, int mode = 0755) {
        auto* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, mode);
        archive_write_header(archive_, entry);
        archive_entry_free(entry);
    }

    // A link entry carries its target as text and no data; mode 0777 matches what symbolic links
    // usually have.
    void symlink(const std::string& name, const std::string& target) {
        auto* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_perm(entry, 0777);
        archive_entry_set_symlink(entry, target.c_str());
        archive_write_header(archive_, entry);
        archive_entry_free(entry);
    }

    // The folder's tree under its own name (or as), folders before their content.
    void tree(const std::filesystem::path& root, const std::string& as) {
        // The root's own mode goes on the top folder entry.
        folder(as, static_cast<int>(std::filesystem::status(root).permissions()));
        // recursive_directory_iterator yields each folder before its content, so folder entries
        // precede the files inside them.
        for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
            const auto name = as + "/" + item.path().lexically_relative(root).string();
            const auto mode = static_cast<int>(std::filesystem::symlink_status(item.path()).permissions());
            if (item.is_directory()) {
                folder(name, mode);
            } else {
                std::ifstream in(item.path(), std::ios::binary);
                std::stringstream bytes;
                bytes << in.rdbuf();
                file(name, bytes.str(), mode);
            }
        }
    }

    // Safe to call twice: the handle is cleared after freeing, so the destructor after an explicit
    // close does nothing.
    void close() {
        if (!archive_) return;
        archive_write_close(archive_);
        archive_write_free(archive_);
        archive_ = nullptr;
    }

private:
    archive* archive_;
};

}  // namespace morvane::updatetest
