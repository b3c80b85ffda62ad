# Sourced by the web server benchmarks: a work directory and the servers they start, both gone
# when the script ends, and a wait until a port on 127.0.0.1 takes connections.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to five seconds for a server on 127.0.0.1 at the port; the script ends if none comes.
wait_port() {
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "nothing listens on port $1" >&2
  exit 1
}

# Writes $work/nginx/nginx.conf: single-worker nginx in the foreground serving $work/www on
# 127.0.0.1:$nginx_port, one request per connection; $1 follows "listen ADDRESS:PORT" (e.g.
# " ssl"), standard input holds more lines for the server block.
write_nginx_conf() {
  local listen_options=$1 server_lines
  server_lines=$(cat)
  cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
master_process off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_timeout 0;
  sendfile on;
  default_type application/octet-stream;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port$listen_options;
    root $work/www;
$server_lines
  }
}
CONF
}
