/*
 * Copies a program into a fresh temporary folder whose mode lets group and others read and enter
 * it. The copy then gets read and execute rights for all users. folder_ is declared before path_,
 * so it already exists when path_ is built from it.
 */
#include "tests/support/ProgramForAnyUser.h"

namespace testsupport {

namespace fs = std::filesystem;

ProgramForAnyUser::ProgramForAnyUser(const fs::path& program)
    : folder_("morvane-program", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec),
      path_(folder_ / program.filename()) {
    fs::copy_file(program, path_);
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace testsupport
