/* Gives SVG elements an innerHTML property where the engine has none, parsing the markup as SVG. */
(function () {
  if (typeof SVGElement === "undefined") return;
  var proto = SVGElement.prototype;
  if (Object.getOwnPropertyDescriptor(proto, "innerHTML") ||
      (typeof Element !== "undefined" && Object.getOwnPropertyDescriptor(Element.prototype, "innerHTML"))) return;
  var SVG_NS = "http://www.w3.org/2000/svg";
  Object.defineProperty(proto, "innerHTML", {
    get: function () {
      var serializer = new XMLSerializer(), out = "";
      for (var i = 0; i < this.childNodes.length; i++) out += serializer.serializeToString(this.childNodes[i]);
      return out;
    },
    set: function (markup) {
      while (this.firstChild) this.removeChild(this.firstChild);
      var doc = new DOMParser().parseFromString("<svg xmlns=\"" + SVG_NS + "\">" + markup + "</svg>", "image/svg+xml");
      var nodes = doc.documentElement.childNodes;
      for (var i = 0; i < nodes.length; i++) this.appendChild(this.ownerDocument.importNode(nodes[i], true));
    }
  });
})();
