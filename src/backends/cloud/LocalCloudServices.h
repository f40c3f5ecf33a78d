// The embedded cloud backend (the default): remote values from a JSON file of the content, read
// on the worker thread at each fetch; analytics kept in the local queue only. Main thread.
#pragma once

#include "backends/cloud/QueuedCloudServices.h"

namespace kovra {

class LocalCloudServices final : public QueuedCloudServices {
public:
    explicit LocalCloudServices(const CloudSettings& settings) : QueuedCloudServices(settings, false) {}
    ~LocalCloudServices() override { Shutdown(); }

    void Fetch(double cacheExpirationSeconds, std::function<void(CloudTaskStatus)> done) override;

private:
    CloudDependencyStatus CheckOnWorker(std::string& problem) override;
};

}  // namespace kovra
