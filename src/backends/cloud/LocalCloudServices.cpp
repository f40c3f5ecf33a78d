/*
 * Serves remote values from a local JSON file. Fetch has the worker thread read and parse the
 * file, then records the result and calls the caller's callback on the main thread. CheckOnWorker
 * reports ahead of any fetch whether the settings and the file are usable.
 */
#include "backends/cloud/LocalCloudServices.h"

#include <fstream>
#include <sstream>

#include "platform/log.h"

namespace kovra {

namespace {

// Carries the result from the worker to the main thread by value, so the two threads share no
// state.
struct FileRead {
    bool ok = false;
    RemoteValueMap values;
    std::string error;
};

FileRead ReadValuesFile(const std::string& path) {
    FileRead r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.error = "cannot read the remote values file " + path;
        return r;
    }
    std::stringstream text;
    // An empty file inserts nothing and leaves an empty text, which goes to the parser like any
    // other content.
    text << in.rdbuf();
    r.ok = ParseRemoteValues(text.str(), path, r.values, r.error);
    return r;
}

}  // namespace

CloudDependencyStatus LocalCloudServices::CheckOnWorker(std::string& problem) {
    // A problem found while reading the settings comes first; `problem` is left untouched, as the
    // settings carry their own text.
    if (settings_.problem != CloudDependencyStatus::Available) return settings_.problem;
    // This only tries to open the file. Malformed JSON shows up later, when Fetch parses it.
    if (!std::ifstream(settings_.valuesFile, std::ios::binary)) {
        problem = "cannot read the remote values file " + settings_.valuesFile;
        return CloudDependencyStatus::UnavailableValuesFile;
    }
    return CloudDependencyStatus::Available;
}

void LocalCloudServices::Fetch(double, std::function<void(CloudTaskStatus)> done) {
    info_.lastFetchStatus = CloudLastFetchStatus::Pending;
    // The embedded source has no cache of its own: every fetch reads the file afresh.
    OnWorkerThenMain<FileRead>([path = settings_.valuesFile] { return ReadValuesFile(path); },
                               [this, done = std::move(done)](FileRead read) {
                                   if (read.ok) {
                                       FetchSucceeded({std::move(read.values), 0, {}});
                                   } else {
                                       FetchFailed(read.error);
                                   }
                                   // read.ok is still valid here, since only read.values was moved
                                   // from.
                                   if (done) done(read.ok ? CloudTaskStatus::Completed : CloudTaskStatus::Faulted);
                               });
}

}  // namespace kovra
