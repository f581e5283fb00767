'use strict';
// An HTTP proxy on the loopback that notes every request a browser gives it
// and answers none: given to every browser a test starts, it is where a
// request that would leave the machine ends, and how a test hears of one
// where the engine's protocol tells nothing of the network.
const http = require('http');

function refusingProxy() {
  const asked = [];
  const server = http.createServer((request, response) => {
    asked.push(request.url);
    response.writeHead(403);
    response.end();
  });
  server.on('connect', (request, socket) => {
    asked.push(`https://${request.url}`);
    // A tunnel's socket is handed over bare: a browser that resets it after
    // the refusal would otherwise end the test with an unhandled ECONNRESET.
    socket.on('error', () => {});
    socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      url: `http://127.0.0.1:${server.address().port}`, port: server.address().port, asked,
      close: () => new Promise(done => { server.close(done); server.closeAllConnections(); }),
    }));
  });
}

module.exports = {refusingProxy};
