// The tablet state and its return to the load-time state.
#include "tablet/tablet.h"

namespace rvl {

TabletState tablet = initialTabletState();

TabletState initialTabletState() {
  TabletState s{};
  s.lastPressure = kTabletInitialPressure;
  return s;
}

void resetTabletState() {
  if (tablet.context) platform::tabletClose(tablet.context);
  tablet = initialTabletState();
}

}  // namespace rvl
