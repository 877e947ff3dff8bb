// The player inside a window another X client owns, as the application's preview panel is.
// The test plays that client with Xlib (loaded at run time, like every library here).
// (Xlib's macros, None among them, come after the test headers.)
// clang-format off
#include "PlayerFixture.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#undef None
// clang-format on

namespace qv::test {
namespace {

using namespace std::chrono_literals;

struct Xlib {
  void* handle = dlopen("libX11.so.6", RTLD_NOW);
  template <typename F>
  F Get(const char* name) const {
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
  }
  decltype(&XOpenDisplay) OpenDisplay = Get<decltype(&XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) CloseDisplay = Get<decltype(&XCloseDisplay)>("XCloseDisplay");
  decltype(&XCreateSimpleWindow) CreateSimpleWindow =
      Get<decltype(&XCreateSimpleWindow)>("XCreateSimpleWindow");
  decltype(&XDestroyWindow) DestroyWindow = Get<decltype(&XDestroyWindow)>("XDestroyWindow");
  decltype(&XSelectInput) SelectInput = Get<decltype(&XSelectInput)>("XSelectInput");
  decltype(&XMapWindow) MapWindow = Get<decltype(&XMapWindow)>("XMapWindow");
  decltype(&XSync) Sync = Get<decltype(&XSync)>("XSync");
  decltype(&XGetWindowAttributes) GetWindowAttributes =
      Get<decltype(&XGetWindowAttributes)>("XGetWindowAttributes");
  bool Ok() const {
    return OpenDisplay && CloseDisplay && CreateSimpleWindow && DestroyWindow && SelectInput &&
           MapWindow && Sync && GetWindowAttributes;
  }
};

TEST_F(PlayerFixture, PlaysInAHostWindowAndLeavesItsClicksToTheHost) {
  Xlib x;
  ASSERT_TRUE(x.Ok());
  Display* d = x.OpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const Window host = x.CreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, 0);
  x.SelectInput(d, host, ExposureMask | StructureNotifyMask);
  x.MapWindow(d, host);
  x.Sync(d, False);

  int openedWidth = 0, openedHeight = 0;
  player.SetOnFileOpen([&](TCustomPlayer*, std::int64_t, int w, int h, int&, int&) {
    openedWidth = w;
    openedHeight = h;
  });
  ASSERT_TRUE(player.Open(MediaPath("clip.mp4"), host, true)) << player.LastError();
  EXPECT_EQ(player.ScreenHandle(), host);
  EXPECT_EQ(openedWidth, 320);
  EXPECT_EQ(openedHeight, 240);
  ASSERT_TRUE(WaitState(psPause));
  EXPECT_GT(Mean(player.CurrentFrame()).g, 20.0);
  PumpUntil([] { return false; }, 200ms);
  EXPECT_EQ(player.ScreenWidth(), 400);  // the host window's size
  EXPECT_EQ(player.ScreenHeight(), 300);

  // Mouse buttons on the host's window are the host's: SDL has selected none of them.
  XWindowAttributes a{};
  ASSERT_NE(x.GetWindowAttributes(d, host, &a), 0);
  EXPECT_EQ(a.all_event_masks & (ButtonPressMask | ButtonReleaseMask), 0);

  player.HostWindowChanged(640, 360);
  player.Resume();
  PumpUntil([] { return false; }, 300ms);
  player.Close(true);
  EXPECT_EQ(States().back(), psStop);
  // The host's window outlives the player.
  EXPECT_NE(x.GetWindowAttributes(d, host, &a), 0);
  EXPECT_EQ(a.width, 640);
  x.DestroyWindow(d, host);
  x.CloseDisplay(d);
}

}  // namespace
}  // namespace qv::test
