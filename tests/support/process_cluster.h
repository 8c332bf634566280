// The PostgreSQL server of a test process: started by the first case that asks for it
// and stopped when the process's tests end, passed or failed.
#pragma once
#include "postgres_cluster.h"

#include <gtest/gtest.h>

#include <memory>

namespace kvd::test {

inline Postgres_Cluster& Process_Cluster()
{
    static std::unique_ptr<Postgres_Cluster> cluster;
    struct Stopper : ::testing::Environment {
        void TearDown() override { cluster.reset(); }
    };
    if (!cluster) {
        cluster = std::make_unique<Postgres_Cluster>();
        ::testing::AddGlobalTestEnvironment(new Stopper);
    }
    return *cluster;
}

} // namespace kvd::test
