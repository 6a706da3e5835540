// What the port layer will open to write: a regular file of this user, and
// in a shared directory not through a link. Everything else is refused at
// once, naming the file and what it is, and is left as it was.
#include "RegularFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using portio::Links;
using portio::openRegularFile;

struct Refusal {
    const char* name;
    // Makes the thing at the path (inside `dir`) and returns the path.
    std::function<std::string(const TempDir& dir)> make;
    Links links;
    const char* says;
};

std::ostream& operator<<(std::ostream& out, const Refusal& r)
{
    return out << r.name;
}

class Refused : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refused, AtOnceNamingTheFileAndWhatItIs)
{
    TempDir dir;
    const std::string path = GetParam().make(dir);
    try {
        openRegularFile(path, O_RDWR | O_CREAT, "the simulated port", GetParam().links);
        FAIL() << "opened " << path;
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("the simulated port " + path), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().says), std::string::npos) << message;
    }
}

std::string fifo(const TempDir& dir)
{
    const std::string path = dir.file("fifo"); // nobody reads it: opening it to write would block
    ::mkfifo(path.c_str(), 0600);
    return path;
}

std::string socketFile(const TempDir& dir)
{
    const std::string path = dir.file("socket");
    const portio::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address); // leaves the socket file
    return path;
}

std::string linkToAFile(const TempDir& dir)
{
    writeBytes(dir.file("victim"), {1, 2, 3});
    std::filesystem::create_symlink(dir.file("victim"), dir.file("link"));
    return dir.file("link");
}

const Refusal kRefusals[] = {
    {"fifo", fifo, Links::Follow, "is a FIFO, not a regular file"},
    {"socket", socketFile, Links::Follow, "is a socket, not a regular file"},
    {"directory", [](const TempDir& dir) { return dir.file(""); }, Links::Follow, "is a directory"},
    {"dev_null", [](const TempDir&) { return std::string("/dev/null"); }, Links::Follow,
     "is a character device, not a regular file"},
    {"dev_zero", [](const TempDir&) { return std::string("/dev/zero"); }, Links::Follow,
     "is a character device, not a regular file"},
    {"link_in_a_shared_directory", linkToAFile, Links::Refuse, "is a symbolic link"},
    {"link_to_a_fifo", [](const TempDir& dir) {
         std::filesystem::create_symlink(fifo(dir), dir.file("link"));
         return dir.file("link");
     }, Links::Follow, "is a FIFO"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegularFile, ALinkRefusedInASharedDirectoryLeavesItsTargetAlone)
{
    TempDir dir;
    const std::string link = linkToAFile(dir);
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
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    try {
        openRegularFile(path, O_RDWR | O_CREAT | O_TRUNC, "the trace file", Links::Follow);
        FAIL() << "opened another user's file";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("belongs to another user (uid 65534)"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileText(path), std::string("\7\10\11"));
}

TEST(RegularFile, AFileOfThisUserIsOpenedBlockingAndCreatedWhenMissing)
{
    TempDir dir;
    const portio::FileDescriptor fd =
        openRegularFile(dir.file("new"), O_RDWR | O_CREAT, "the simulated port", Links::Refuse);
    ASSERT_GE(fd.get(), 0);
    EXPECT_EQ(::fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("new")));
}

} // namespace
