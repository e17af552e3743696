/*
 * watch - tells the viewer when a file has been saved again.
 *
 * On Linux through inotify, on the file's directory, so that a save that
 * writes a new file and renames it over the old one is seen as well as one
 * that writes in place.  Elsewhere, or built with VIEWER_WATCH_BY_POLLING,
 * by looking at the file's modification time, size and inode once a second.
 */
#ifndef VIEWER_WATCH_H
#define VIEWER_WATCH_H

typedef struct FileWatch FileWatch;

/* Starts watching the file `path`.  Null when it cannot be watched; errno
 * then says why. */
FileWatch *watch_start(const char *path);

/* 1 when the file has been saved since the last call (or since the start),
 * else 0.  Never waits: meant to be called once a frame. */
int watch_saw_save(FileWatch *watch);

/* Stops watching; harmless on null. */
void watch_stop(FileWatch *watch);

#endif
