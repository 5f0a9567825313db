// The agent's developer switches on the real binary, without a display: the design previews as PNG files of the
// expected sizes, and the capsule shown for the given time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "quillet-dictate/views/DesignPreviews.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileContents.h"
#include "tests/support/TemporaryDirectory.h"

namespace quillet::dictate {
namespace {

// The agent without a display and with its log and settings somewhere of its own.
test::ChildProcess startAgent(const std::vector<std::string>& arguments, const std::filesystem::path& home) {
  return test::ChildProcess(QUILLET_DICTATE_BINARY, arguments,
                            {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / "config").string()}},
                            {"DISPLAY", "WAYLAND_DISPLAY"}, test::ChildProcess::StandardOutput::separate);
}

struct PngSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size from a PNG's header: the eight signature bytes, then the IHDR chunk with width and height, big-endian.
std::optional<PngSize> pngSize(const std::string& bytes) {
  static const std::string signature = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t index = 0; index < 4; ++index)
      value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
    return value;
  };
  return PngSize{number(16), number(20)};
}

int exitStatus(const std::optional<int>& status) { return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1; }

TEST(DeveloperSwitchesTest, RenderPreviewsWritesEveryImageAtTwiceItsSize) {
  test::TemporaryDirectory folder;
  const auto output = folder.path() / "looks" / "new";
  auto agent = startAgent({"--render-previews", output.string()}, folder.path());
  ASSERT_EQ(exitStatus(agent.waitForExit(std::chrono::seconds(60))), 0) << agent.readStandardErrorToEnd();
  agent.waitForStandardOutput(std::string(1, '\0'), std::chrono::seconds(5));

  std::string expectedLines;
  for (const auto& preview : DesignPreviews::previews()) {
    const auto file = output / (preview.name + ".png");
    expectedLines += "wrote " + file.string() + "\n";
    const auto size = pngSize(test::readFile(file));
    ASSERT_TRUE(size.has_value()) << file << " is not a PNG";
    EXPECT_EQ(size->width, std::uint32_t(preview.width * DesignPreviews::kPixelRatio)) << preview.name;
    EXPECT_EQ(size->height, std::uint32_t(preview.height * DesignPreviews::kPixelRatio)) << preview.name;
  }
  EXPECT_EQ(agent.standardOutputText(), expectedLines);
  // A preview run opens no settings store.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "config" / "Quillet"));
}

TEST(DeveloperSwitchesTest, RenderPreviewsIntoAFolderThatCannotBeMadeFails) {
  test::TemporaryDirectory folder;
  const auto blocker = folder.path() / "a-file";
  std::ofstream(blocker) << "not a folder";
  auto agent = startAgent({"--render-previews", (blocker / "inside").string()}, folder.path());
  EXPECT_EQ(exitStatus(agent.waitForExit(std::chrono::seconds(60))), 1);
  EXPECT_NE(agent.readStandardErrorToEnd().find("cannot create the folder"), std::string::npos);
}

TEST(DeveloperSwitchesTest, ShowCardEndsAfterTheGivenSecondsWithoutADisplay) {
  test::TemporaryDirectory folder;
  const auto started = std::chrono::steady_clock::now();
  auto agent = startAgent({"--show-card", "0.5"}, folder.path());
  EXPECT_EQ(exitStatus(agent.waitForExit(std::chrono::seconds(20))), 0) << agent.readStandardErrorToEnd();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(seconds, 0.5);
}

}  // namespace
}  // namespace quillet::dictate
