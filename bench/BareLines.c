/* The bare programs lines_bench sets tenvaro-lines beside: the least a
 * program can do for the same result on the simulated port's file.
 *
 *   bare_lines pulse FILE MICROSECONDS   flips D0, sleeps on clock_nanosleep
 *                                        to an absolute deadline, flips it
 *                                        back; prints the width between the
 *                                        two writes' returns, in seconds
 *   bare_lines set FILE                  opens and locks the file, reads the
 *                                        data byte, writes it with D0 flipped
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

static int flip(int fd)
{
    unsigned char value;
    if (pread(fd, &value, 1, 0) != 1)
        return -1;
    value ^= 1;
    return pwrite(fd, &value, 1, 0) == 1 ? 0 : -1;
}

static double seconds(const struct timespec* t) { return (double)t->tv_sec + (double)t->tv_nsec / 1e9; }

static int pulse(const char* path, long microseconds)
{
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0 || flip(fd) != 0)
        return 1;
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    struct timespec deadline = start;
    deadline.tv_nsec += microseconds * 1000;
    deadline.tv_sec += deadline.tv_nsec / 1000000000;
    deadline.tv_nsec %= 1000000000;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL) != 0) {}
    if (flip(fd) != 0)
        return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.9f %.9f %.9f\n", seconds(&start), seconds(&end), seconds(&end) - seconds(&start));
    return 0;
}

static int set(const char* path)
{
    char lockPath[4096];
    snprintf(lockPath, sizeof lockPath, "%s.lock", path);
    const int lock = open(lockPath, O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        return 1;
    const int fd = open(path, O_RDWR | O_CLOEXEC);
    return fd < 0 || flip(fd) != 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "pulse") == 0)
        return pulse(argv[2], atol(argv[3]));
    if (argc == 3 && strcmp(argv[1], "set") == 0)
        return set(argv[2]);
    fprintf(stderr, "usage: bare_lines pulse FILE MICROSECONDS | set FILE\n");
    return 2;
}
