'use strict';
// A static web server on 127.0.0.1 for the page's tests: it serves the
// files it is given by name and notes every request it gets.
const http = require('http');
const fs = require('fs');

const TYPES = {'.html': 'text/html; charset=utf-8'};

function serve(files) {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const name = decodeURIComponent(request.url.split('?')[0]);
    const file = files[name];
    if (request.method !== 'GET' || !file) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      response.end('not here\n');
      return;
    }
    const type = TYPES[name.slice(name.lastIndexOf('.'))] || 'application/octet-stream';
    response.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-store'});
    response.end(typeof file === 'string' && file.startsWith('/') ? fs.readFileSync(file) : file.content);
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      requests,
      close: () => new Promise(done => {
        server.close(done);
        server.closeAllConnections();
      }),
    }));
  });
}

module.exports = {serve};
