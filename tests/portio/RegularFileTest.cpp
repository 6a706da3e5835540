// What the port layer will open to write: a regular file of this user, and
// never through a link someone else could have planted. Everything else is
// refused at once, naming the file and what it is, and is left as it was;
// what was looked at is what is opened, whatever takes the path's place
// meanwhile.
#include "RegularFile.h"
#include "PortError.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using portio::Links;
using portio::openRegularFile;
using Problem = portio::PortError::Problem;

// One path that openRegularFile must turn down. make builds it in the scratch directory and
// returns it, links says whether links on the way may be followed, and problem is the refusal
// expected. fileType, the wording of what the file is, is compared only when that problem is
// NotRegularFile.
struct Refusal {
    const char* name;
    // Makes the thing at the path (inside `dir`) and returns the path.
    std::function<std::string(const TempDir& dir)> make;
    Links links;
    Problem problem;
    const char* fileType; // for NotRegularFile
};

std::ostream& operator<<(std::ostream& out, const Refusal& r) { return out << r.name; }

class Refused : public ::testing::TestWithParam<Refusal> {};

// O_CREAT is passed, so a missing file could be made, yet each case must throw before returning a
// descriptor. The facts carry the description the caller gave and the path exactly as passed.
TEST_P(Refused, AtOnceNamingTheFileAndWhatItIs)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    try {
        openRegularFile(path, O_RDWR | O_CREAT, "the simulated port", GetParam().links);
        FAIL() << "opened " << path;
    } catch (const portio::PortError& e) {
        EXPECT_EQ(e.problem(), GetParam().problem) << e.what();
        EXPECT_EQ(e.facts().what, "the simulated port");
        EXPECT_EQ(e.facts().path, path);
        if (GetParam().problem == Problem::NotRegularFile) {
            EXPECT_EQ(e.facts().fileType, GetParam().fileType);
        }
    }
}

std::string fifo(const TempDir& dir)
{
    std::string path = dir.file("fifo"); // nobody reads it: opening it to write would block
    ::mkfifo(path.c_str(), 0600);
    return path;
}

std::string socketFile(const TempDir& dir)
{
    std::string path = dir.file("socket");
    const portio::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied, so the zeroed address keeps a terminating NUL.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) // leaves the socket file
        ADD_FAILURE() << "no socket file at " << path;
    return path;
}

std::string linkToAFile(const TempDir& dir)
{
    // The victim holds bytes 1, 2, 3, so a test can tell whether anything was written or truncated
    // through the link.
    writeBytes(dir.file("victim"), {1, 2, 3});
    std::filesystem::create_symlink(dir.file("victim"), dir.file("link"));
    return dir.file("link");
}

// Most cases follow links, so the refusal comes from the file's type. The link-to-FIFO case shows
// that a followed link is judged by its target. The shared-directory link uses Links::Refuse, and
// its refusal has no file type to check.
const Refusal kRefusals[] = {
    {"fifo", fifo, Links::Follow, Problem::NotRegularFile, "a FIFO"},
    {"socket", socketFile, Links::Follow, Problem::NotRegularFile, "a socket"},
    {"directory", [](const TempDir& dir) { return dir.file(""); }, Links::Follow, Problem::NotRegularFile,
     "a directory"},
    {"dev_null", [](const TempDir&) { return std::string("/dev/null"); }, Links::Follow, Problem::NotRegularFile,
     "a character device"},
    {"dev_zero", [](const TempDir&) { return std::string("/dev/zero"); }, Links::Follow, Problem::NotRegularFile,
     "a character device"},
    {"link_in_a_shared_directory", linkToAFile, Links::Refuse, Problem::LinkInShared, ""},
    {"link_to_a_fifo",
     [](const TempDir& dir) {
         std::filesystem::create_symlink(fifo(dir), dir.file("link"));
         return dir.file("link");
     },
     Links::Follow, Problem::NotRegularFile, "a FIFO"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, ALinkRefusedInASharedDirectoryLeavesItsTargetAlone)
{
    TempDir dir;
    const std::string link = linkToAFile(dir);
    // O_TRUNC would empty the victim had the link been followed; the unchanged bytes show the
    // refusal came before any open through it.
    EXPECT_THROW(openRegularFile(link, O_RDWR | O_CREAT | O_TRUNC, "the simulated port", Links::Refuse),
                 std::runtime_error);
    EXPECT_EQ(fileText(dir.file("victim")), std::string("\1\2\3"));
}

TEST(RegularFile, AnotherUsersFileIsRefusedAndKeepsItsContent)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const std::string path = dir.file("theirs");
    writeBytes(path, {7, 8, 9});
    // 65534 is the uid and gid that the constant further down names as nobody. Giving a file to it
    // needs root, hence the skip above.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    try {
        openRegularFile(path, O_RDWR | O_CREAT | O_TRUNC, "the trace file", Links::Follow);
        FAIL() << "opened another user's file";
    } catch (const portio::PortError& e) {
        EXPECT_EQ(e.problem(), Problem::OthersFile) << e.what();
        EXPECT_EQ(e.facts().fileOwner, 65534);
    }
    // The escapes \7\10\11 are octal for the bytes 7, 8, 9 written above, so O_TRUNC never reached
    // the file.
    EXPECT_EQ(fileText(path), std::string("\7\10\11"));
}

TEST(RegularFile, AFileOfThisUserIsOpenedBlockingAndCreatedWhenMissing)
{
    TempDir dir;
    const portio::FileDescriptor fd =
        openRegularFile(dir.file("new"), O_RDWR | O_CREAT, "the simulated port", Links::Refuse);
    ASSERT_GE(fd.get(), 0);
    // The descriptor must come back blocking and close-on-exec, though the caller passed only
    // O_RDWR | O_CREAT.
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("new")));
}

// ---- Symbolic links: followed only where no one else could have put them ----

constexpr uid_t kOtherUser = 65534; // nobody
// Sticky bit plus read, write and search for everyone.
constexpr mode_t kShared = 01777;   // as /tmp
constexpr mode_t kPrivate = 0700;

// One symbolic link case; the test needs root and skips otherwise.
struct LinkCase {
    const char* name;
    mode_t directoryMode;           // of the directory the link is in
    uid_t owner;                    // of the link; 0 for this user's own
    bool dangling;                  // its target does not exist
    std::optional<Problem> refused; // none when the target is opened
};

std::ostream& operator<<(std::ostream& out, const LinkCase& c) { return out << c.name; }

class LinkOnTheWay : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkOnTheWay, IsFollowedOnlyWhereNoOneElseCouldHavePutIt)
{
    const LinkCase& c = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make the directory and the link another user's";
    TempDir dir;
    const std::string folder = dir.file("folder");
    // mkdir's mode is reduced by the umask, so chmod afterwards sets exactly the bits the case
    // asks for, sticky bit included.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.directoryMode), 0);
    const std::string target = dir.file("target");
    if (!c.dangling)
        writeBytes(target, {'k', 'e', 'e', 'p'});
    const std::string link = folder + "/link";
    std::filesystem::create_symlink(target, link);
    // An owner of 0 in a case stands for this process's effective uid.
    const uid_t owner = c.owner == 0 ? ::geteuid() : c.owner;
    // lchown changes the owner of the link itself, not of its target.
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);

    try {
        const portio::FileDescriptor fd =
            openRegularFile(link, O_WRONLY | O_APPEND | O_CREAT, "the trace file", Links::Follow);
        ASSERT_FALSE(c.refused) << "opened " << link;
        ASSERT_EQ(::write(fd.get(), "!", 1), 1);
        EXPECT_EQ(fileText(target), "keep!");
    } catch (const portio::PortError& e) {
        ASSERT_TRUE(c.refused) << e.what();
        EXPECT_EQ(e.problem(), *c.refused) << e.what();
        EXPECT_EQ(e.facts().what, "the trace file");
        EXPECT_EQ(e.facts().path, link);
        // A refusal names the link as given and the target it points to, dangling or not.
        EXPECT_EQ(e.facts().target, target) << "the target is not named: " << e.what();
        // For a dangling link, O_CREAT must not have made the target; otherwise the target must
        // still read "keep".
        if (c.dangling)
            EXPECT_FALSE(std::filesystem::exists(target)) << "a file was made through the link";
        else
            EXPECT_EQ(fileText(target), "keep");
    }
}

// Another user's link is refused where others may write, in a sticky or group-writable directory.
// It is followed in a 0700 directory, since the test runs as root and only root could have put it
// there. This user's own dangling link is refused as DanglingLink even in a private directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkOnTheWay,
    ::testing::Values(
        LinkCase{"own_link_in_a_shared_directory", kShared, 0, false, {}},
        LinkCase{"another_users_link_in_a_shared_directory", kShared, kOtherUser, false, Problem::LinkThrough},
        LinkCase{"another_users_link_in_a_group_writable_directory", 0770, kOtherUser, false, Problem::LinkThrough},
        LinkCase{"another_users_link_in_a_directory_only_root_writes", kPrivate, kOtherUser, false, {}},
        LinkCase{"another_users_dangling_link_in_a_shared_directory", kShared, kOtherUser, true, Problem::LinkThrough},
        LinkCase{"own_dangling_link", kPrivate, 0, true, Problem::DanglingLink}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, AnotherUsersLinkToADirectoryIsRefusedAnywhereOnThePath)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a link another user's";
    TempDir dir;
    // The scratch directory becomes shared, so the folder link sits where anyone could have
    // planted it.
    ASSERT_EQ(::chmod(dir.file("").c_str(), kShared), 0);
    std::filesystem::create_directory(dir.file("elsewhere"));
    writeBytes(dir.file("elsewhere/port"), {1, 2, 3});
    std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("folder"));
    ASSERT_EQ(::lchown(dir.file("folder").c_str(), kOtherUser, kOtherUser), 0);
    try {
        // The link is a directory on the way, not the last component, and facts().link names that
        // component rather than the full path.
        openRegularFile(dir.file("folder/port"), O_RDWR, "the simulated port", Links::Follow);
        FAIL() << "went through another user's link";
    } catch (const portio::PortError& e) {
        EXPECT_EQ(e.problem(), Problem::LinkThrough) << e.what();
        EXPECT_EQ(e.facts().link, dir.file("folder"));
    }
}

TEST(RegularFile, ASecondNameOfALinkInASharedDirectoryIsRefused)
{
    // A hard link to this user's own link, made where others may write,
    // could be anyone's doing.
    TempDir dir;
    ASSERT_EQ(::chmod(dir.file("").c_str(), kShared), 0);
    writeBytes(dir.file("target"), {1, 2, 3});
    std::filesystem::create_symlink(dir.file("target"), dir.file("link"));
    // linkat with flags 0 does not follow the symlink, so second is a hard link to the link
    // itself, not to target.
    if (::linkat(AT_FDCWD, dir.file("link").c_str(), AT_FDCWD, dir.file("second").c_str(), 0) != 0)
        GTEST_SKIP() << "this file system or protected_hardlinks refuses a second name";
    // The link is this user's own in a shared directory, which alone is followed, so the refusal
    // comes from the second name.
    EXPECT_THROW(openRegularFile(dir.file("second"), O_RDWR, "the trace file", Links::Follow), std::runtime_error);
}

// A second name for a file of this user's: where others may write the
// directory it may be someone else's hard link to the user's .bashrc, so it
// is refused, and the file keeps its bytes; in a directory only this user
// writes, it can only be the user's own doing.
struct SecondName {
    const char* name;
    mode_t directoryMode;
    bool refused;
};

std::ostream& operator<<(std::ostream& out, const SecondName& c) { return out << c.name; }

class HardLinked : public ::testing::TestWithParam<SecondName> {};

TEST_P(HardLinked, IsRefusedOnlyWhereOthersMayWrite)
{
    TempDir dir;
    TempDir elsewhere;
    // The file to protect lives in a separate scratch directory; only its second name, port, sits
    // in the directory whose mode the case sets.
    writeBytes(elsewhere.file("bashrc"), {1, 2, 3});
    if (::link(elsewhere.file("bashrc").c_str(), dir.file("port").c_str()) != 0)
        GTEST_SKIP() << "this file system refuses a second name";
    ASSERT_EQ(::chmod(dir.file("").c_str(), GetParam().directoryMode), 0);
    // Both descriptions go through the same check and must get the same answer.
    for (const char* what : {"the simulated port", "the trace file"}) {
        if (GetParam().refused) {
            try {
                openRegularFile(dir.file("port"), O_RDWR | O_APPEND, what, Links::Follow);
                FAIL() << "opened a second name in a shared directory";
            } catch (const portio::PortError& e) {
                EXPECT_EQ(e.problem(), Problem::SecondName) << e.what();
                EXPECT_EQ(e.facts().path, dir.file("port"));
            }
        } else {
            EXPECT_TRUE(openRegularFile(dir.file("port"), O_RDWR, what, Links::Follow));
        }
    }
    // Whatever the mode, the bytes 1, 2, 3 behind both names stay as they were.
    EXPECT_EQ(fileText(elsewhere.file("bashrc")), std::string("\1\2\3"));
}

// Only 0700 is accepted; with 0770 or 01777 someone besides the user may write the directory.
INSTANTIATE_TEST_SUITE_P(Cases, HardLinked,
                         ::testing::Values(SecondName{"sticky_and_open_to_all", 01777, true},
                                           SecondName{"group_writable", 0770, true},
                                           SecondName{"only_this_user", 0700, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between the look and the open something else takes the path's place: a
// link to a device, a FIFO nobody reads. The file looked at is opened, and
// nothing else.
struct SwapCase {
    const char* name;
    std::function<void(const std::string& path)> swapIn;
};

std::ostream& operator<<(std::ostream& out, const SwapCase& c) { return out << c.name; }

class SwappedAfterTheLook : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwappedAfterTheLook, OpensTheFileLookedAtAndNothingElse)
{
    TempDir dir;
    const std::string path = dir.file("trace");
    writeBytes(path, {'o', 'l', 'd'});
    // findRegularFile returns a descriptor for the file it looked at. Its inode and device, taken
    // by fstat, are what the reopened file must match.
    const portio::FileDescriptor found = portio::findRegularFile(path, "the trace file", Links::Follow, true);
    struct stat looked = {};
    ASSERT_EQ(::fstat(found.get(), &looked), 0);

    // rename keeps the inode, so the looked-at file lives on as moved while the path is free for
    // swapIn.
    std::filesystem::rename(path, dir.file("moved"));
    GetParam().swapIn(path);

    // openFound works from the found descriptor, not from the path, so the write lands in moved,
    // turning old into old+.
    const portio::FileDescriptor opened = portio::openFound(found, O_WRONLY | O_APPEND, "the trace file", path);
    struct stat status = {};
    ASSERT_EQ(::fstat(opened.get(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_ino, looked.st_ino);
    EXPECT_EQ(status.st_dev, looked.st_dev);
    ASSERT_EQ(::write(opened.get(), "+", 1), 1);
    EXPECT_EQ(fileText(dir.file("moved")), "old+");
}

// Each swap puts something at the path that must not be opened: a link to /dev/ptmx, a FIFO no one
// reads, or a different regular file.
INSTANTIATE_TEST_SUITE_P(
    Swaps, SwappedAfterTheLook,
    ::testing::Values(SwapCase{"link_to_a_terminal_device",
                               [](const std::string& path) { std::filesystem::create_symlink("/dev/ptmx", path); }},
                      SwapCase{"fifo", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); }},
                      SwapCase{"another_file", [](const std::string& path) { writeBytes(path, {'n'}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// /dev/ptmx is a character device, so the look throws without ever returning a descriptor.
TEST(RegularFile, LookingAtADeviceOpensNothing)
{
    // O_PATH: the device's driver never sees an open (a serial line's DTR,
    // a watchdog's timer).
    EXPECT_THROW(portio::findRegularFile("/dev/ptmx", "the trace file", Links::Follow, false), std::runtime_error);
}

} // namespace
