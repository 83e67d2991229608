/* Shows the title of a chart point in a box beside the pointer while it hovers the point. */
(function () {
  function install() {
    var box = document.createElement("div");
    box.style.cssText = "position:fixed;display:none;pointer-events:none;padding:4px 8px;border-radius:3px;" +
      "font:12px sans-serif;background:rgba(0,0,0,0.8);color:#fff;white-space:pre";
    document.body.appendChild(box);
    var points = document.querySelectorAll("svg .point");
    for (var i = 0; i < points.length; i++) {
      (function (point) {
        var title = point.querySelector("title");
        if (!title) return;
        var text = title.textContent;
        point.addEventListener("mousemove", function (event) {
          box.textContent = text;
          box.style.left = (event.clientX + 12) + "px";
          box.style.top = (event.clientY + 12) + "px";
          box.style.display = "block";
        });
        point.addEventListener("mouseout", function () { box.style.display = "none"; });
      })(points[i]);
    }
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", install);
  else install();
})();
