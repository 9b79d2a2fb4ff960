/*
 * Holds the pointer to the latest constructed services; an older object's destruction leaves a
 * newer one's registration in place.
 */
#include "classlib/ApplicationServices.h"

#include "classlib/SysUtils.h"

TApplicationServices* TApplicationServices::running_ = nullptr;

TApplicationServices::~TApplicationServices()
{
    if (running_ == this)
        running_ = nullptr;
}

TApplicationServices& TApplicationServices::Running()
{
    if (!running_)
        throw Exception("No application is running");
    return *running_;
}
