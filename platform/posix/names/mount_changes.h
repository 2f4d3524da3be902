// Whether the mount table changed between two moments of a run, from the
// notice poll(2) gives on /proc/self/mountinfo. A mount put over a
// directory raises no inotify event in the directory it covers, so what the
// name sets' watches vouch for a name holds past a mount only while this
// says that no mount or unmount came.
#ifndef ZORV_PLATFORM_POSIX_NAMES_MOUNT_CHANGES_H_
#define ZORV_PLATFORM_POSIX_NAMES_MOUNT_CHANGES_H_

// Returns the descriptor to poll for POLLPRI, opened on first use; -1 when
// none can be had.
int MountNoticeFd();

// Takes what a poll said of MountNoticeFd: its `revents`, or -1 when it
// could not be polled.
void NoteMountNotice(int revents);

// Returns the mount table's state as of the last poll: two equal numbers
// mean that no mount or unmount came between the polls that gave them. 0,
// while no notice can be had, stands for no state and equals nothing.
unsigned MountEpoch();

#endif  // ZORV_PLATFORM_POSIX_NAMES_MOUNT_CHANGES_H_
