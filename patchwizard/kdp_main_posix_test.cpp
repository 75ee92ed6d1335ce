// The CD check when Statics0.mul is there but cannot be opened: a socket
// passes the file test (it is no directory) and refuses to be opened.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "patchwizard/kdp_main.h"
#include "base/testing/temp_dir.h"
#include "patchwizard/ui/headless/headless_application.h"

namespace orvane {
namespace {

using testing::TempDir;
using ui::THeadlessApplication;

class Socket {
 public:
  explicit Socket(const std::filesystem::path& path) : m_fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (m_fd >= 0 && text.size() < sizeof(address.sun_path)) {
      std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
      m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
  }
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  bool Bound() const { return m_bound; }

 private:
  int m_fd;
  bool m_bound = false;
};

TEST(KDPMainPosixTest, UnopenableStaticsStopsTheCDCheckWithABox) {
  TempDir dir;
  dir.MakeFile("patch.kd2");
  for (const char* name : {"client/StaIdx0.mul", "client/Statics0.mul", "client/Map0.mul",
                           "cd/StaIdx0.mul"}) {
    dir.MakeFile(name, 1);
  }
  Socket socket(dir.path() / "cd" / "Statics0.mul");
  if (!socket.Bound()) GTEST_SKIP() << "no Unix socket in the temporary folder";
  THeadlessApplication application(
      {u"kdpatch.exe", dir.Text("patch.kd2"), dir.Text("client"), dir.Text("cd")});
  application.SetTitle(u"Kelderan Patch");
  TKDPMainForm form(application);
  application.Run(form);
  ASSERT_TRUE(application.MessageBoxes().empty());
  ASSERT_TRUE(THeadlessApplication::Click(form.NextButton));
  ASSERT_EQ(form.UOCDTypeResultLabel.Caption(), u"Path not correct!");
  ASSERT_FALSE(form.NextButton.Enabled());

  // With Map0.mul in place all three files are found, but the size cannot be read.
  dir.MakeFile("cd/Map0.mul", 1);
  ASSERT_TRUE(THeadlessApplication::Type(form.UOCDPathEdit, dir.Text("cd") + u"\\"));

  ASSERT_EQ(application.MessageBoxes().size(), 1u);
  const ui::MessageBoxRecord& box = application.MessageBoxes()[0];
  EXPECT_EQ(box.caption, u"Kelderan Patch");
  EXPECT_EQ(box.flags, ui::kMbOk | ui::kMbIconStop);
  EXPECT_NE(box.text.find(u"Statics0.mul"), std::u16string::npos);
  EXPECT_EQ(form.UOCDMapResultLabel.Caption(), u"Found!");
  EXPECT_TRUE(form.CDFilesOk);
  // The check stopped before it named an edition or updated the buttons.
  EXPECT_EQ(form.UOCDTypeResultLabel.Caption(), u"Path not correct!");
  EXPECT_FALSE(form.NextButton.Enabled());
  EXPECT_FALSE(application.Terminated());
}

}  // namespace
}  // namespace orvane
