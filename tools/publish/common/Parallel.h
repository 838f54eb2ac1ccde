#pragma once

#include <cstddef>
#include <functional>

// Runs work(i) for every i below count on jobs threads, each taking the next i when it is done
// with one, while this thread calls tick a few times a second and once more at the end. The
// first exception that work raises stops the threads from taking more and is raised here once
// they have all stopped.
void RunParallel(size_t count, unsigned jobs, const std::function<void(size_t)>& work,
                 const std::function<void()>& tick);
