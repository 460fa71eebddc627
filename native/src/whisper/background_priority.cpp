#include "background_priority.h"

#include <cerrno>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessivo::whisper {

void lower_calling_thread(ThreadPriority priority) {
  // Linux keeps niceness and policy per thread; both are inherited by threads started later.
  const pid_t self = gettid();
  if (priority.batch) {
    sched_param param{};
    (void)sched_setscheduler(self, SCHED_BATCH, &param);
  }
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
  if (errno == 0 && now < priority.niceness) {
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(self), priority.niceness);
  }
}

void lower_to_background_priority() {
  lower_calling_thread({});
}

} // namespace tessivo::whisper
