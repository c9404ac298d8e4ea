#pragma once

#include "support/LocalHttpServer.h"

namespace vantle::test {

// One answer of a fake relay.
inline LocalHttpServer::Reply relayReply(int status, const QByteArray &body,
                                         const QByteArray &contentType = "application/json")
{
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

} // namespace vantle::test
