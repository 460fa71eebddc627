#include "background_priority.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessivo::whisper {

void lower_to_background_priority() {
  // Linux keeps niceness and policy per thread; both are inherited by threads started later.
  const pid_t self = gettid();
  sched_param param{};
  (void)sched_setscheduler(self, SCHED_BATCH, &param);
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
  if (errno == 0 && now < BACKGROUND_NICENESS) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(self), BACKGROUND_NICENESS);
  }
}

} // namespace tessivo::whisper
